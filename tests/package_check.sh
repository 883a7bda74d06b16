#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Makes the Debian package from the build and checks its control fields and its file
# list, then unpacks it into a scratch root and runs the command-line program there.
#   package_check.sh BUILD_FOLDER
set -euo pipefail
source "$(dirname "$0")/need.sh"
need cpack cmake
need dpkg-deb dpkg
build="$(cd "$1" && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

(cd "$work" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/out" >/dev/null)
deb="$(ls "$work"/out/nomtide_*.deb)"
[ -n "$deb" ] || fail "no package made"

[ "$(dpkg-deb -f "$deb" Package)" = nomtide ] || fail "Package"
[ "$(dpkg-deb -f "$deb" Version)" = "$NOMTIDE_VERSION" ] || fail "Version"
[ "$(dpkg-deb -f "$deb" Architecture)" = "$(dpkg --print-architecture)" ] || fail "Architecture"
[ "$(dpkg-deb -f "$deb" Section)" = utils ] || fail "Section"
depends="$(dpkg-deb -f "$deb" Depends)"
for library in libc6 libqt6core6 libqt6gui6 libqt6widgets6 libstdc++6; do
    [[ "$depends" == *"$library "* || "$depends" == *"$library," || "$depends" == *"$library" ]] \
        || fail "Depends lacks $library: $depends"
done
recommends="$(dpkg-deb -f "$deb" Recommends)"
[[ "$recommends" == *qt6-translations-l10n* && "$recommends" == *qt6-wayland* ]] || fail "Recommends: $recommends"
# The maintainer and the homepage as the build was given them: no address is made up
# (Homepage is left out while the build names none).
[ "$(dpkg-deb -f "$deb" Maintainer)" = "$NOMTIDE_MAINTAINER" ] || fail "Maintainer: $(dpkg-deb -f "$deb" Maintainer)"
[ "$(dpkg-deb -f "$deb" Homepage)" = "${NOMTIDE_HOMEPAGE:-}" ] || fail "Homepage: $(dpkg-deb -f "$deb" Homepage)"
# The long description: indented lines of plain text.
description="$(dpkg-deb -f "$deb" Description)"
[[ "$description" == "change the letter case of file and folder names"$'\n'" Nomtide changes"* ]] \
    || fail "Description: $description"
! grep -q '^ ;' <<<"$description" || fail "Description holds list separators: $description"

listing="$(dpkg-deb -c "$deb" | awk '{print $6}')"
for file in ./usr/bin/nomtide ./usr/bin/nomtide-cli ./usr/share/applications/nomtide.desktop \
    ./usr/share/metainfo/org.nomtide.Nomtide.metainfo.xml \
    ./usr/share/icons/hicolor/48x48/apps/nomtide.png ./usr/share/icons/hicolor/scalable/apps/nomtide.svg \
    ./usr/share/man/man1/nomtide.1.gz ./usr/share/man/man1/nomtide-cli.1.gz \
    ./usr/share/bash-completion/completions/nomtide-cli ./usr/share/doc/nomtide/copyright \
    ./usr/share/kio/servicemenus/nomtide-change-letter-case.desktop \
    ./usr/share/nemo/actions/nomtide-change-letter-case.nemo_action \
    ./usr/share/nomtide/nautilus-script ./usr/share/nomtide/thunar-action.xml; do
    grep -qx -- "$file" <<<"$listing" || fail "not in the package: $file"
done
! grep -q -- '/usr/local\|_test$\|_bench$' <<<"$listing" || fail "unexpected files in the package"

dpkg-deb -x "$deb" "$work/root"
# The copyright file where Debian keeps it, readable by everyone, in the
# machine-readable format.
copyright="$work/root/usr/share/doc/nomtide/copyright"
[ "$(stat -c %a "$copyright")" = 644 ] || fail "copyright file mode $(stat -c %a "$copyright")"
[ "$(head -n1 "$copyright")" = "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/" ] \
    || fail "copyright format"
grep -q '^License: GPL-3+$' "$copyright" || fail "copyright licence"
# KDE 6 runs a service menu only when it is executable; so is the Nautilus script.
for file in usr/share/kio/servicemenus/nomtide-change-letter-case.desktop usr/share/nomtide/nautilus-script; do
    [ "$(stat -c %a "$work/root/$file")" = 755 ] || fail "$file mode $(stat -c %a "$work/root/$file")"
done
[ "$("$work/root/usr/bin/nomtide-cli" --version)" = "nomtide-cli $NOMTIDE_VERSION" ] || fail "unpacked nomtide-cli"
[ "$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$work/root/usr/bin/nomtide" --version)" = "nomtide $NOMTIDE_VERSION" ] \
    || fail "unpacked nomtide"
echo "package check passed: $(basename "$deb")"
