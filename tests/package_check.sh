#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the Debian package from a copy of the source tree as a packager does
# (dpkg-buildpackage), runs lintian over it, checks its control fields and its file
# list, then unpacks it into a scratch root and runs both programs there. Without the
# packaging tools it says so and is skipped.
#   package_check.sh SOURCE_FOLDER
set -euo pipefail
skip() { echo "SKIP: $1 is not installed: install the Debian package $2 (tools/test.sh does)"; exit 77; }
command -v dpkg-buildpackage >/dev/null || skip dpkg-buildpackage dpkg-dev
command -v dh >/dev/null || skip dh debhelper
command -v lintian >/dev/null || skip lintian lintian
source="$(cd "$1" && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# The tree as committed plus what is changed or new, without build folders.
mkdir "$work/nomtide"
if git -C "$source" rev-parse --show-toplevel >/dev/null 2>&1; then
    git -C "$source" ls-files -z --cached --others --exclude-standard \
        | tar -C "$source" --null -T - --ignore-failed-read -cf - 2>/dev/null | tar -C "$work/nomtide" -xf -
else
    tar -C "$source" --exclude='./build*' --exclude='./obj-*' -cf - . | tar -C "$work/nomtide" -xf -
fi
(cd "$work/nomtide" && dpkg-buildpackage -b -us -uc) >"$work/build.log" 2>&1 \
    || { tail -n 40 "$work/build.log" >&2; fail "dpkg-buildpackage"; }
# Every compile and link takes the hardening flags dpkg-buildflags gives.
compiles="$(grep -- ' -c .*\.cpp$' "$work/build.log")"
[ -n "$compiles" ] || fail "no compile line in the build's log"
for flag in -D_FORTIFY_SOURCE=2 -fstack-protector-strong -Werror=format-security; do
    ! grep -v -q -- "$flag" <<<"$compiles" || fail "a file is compiled without $flag"
done
links="$(grep -- ' -o nomtide\(-cli\)\? ' "$work/build.log")"
[ "$(wc -l <<<"$links")" = 2 ] || fail "the build's log does not show both programs linked"
for flag in -Wl,-z,relro -Wl,-z,now; do
    ! grep -v -q -- "$flag" <<<"$links" || fail "a program is linked without $flag"
done
deb="$(ls "$work"/nomtide_*.deb)"
[ -n "$deb" ] || fail "no package made"

# lintian: no error and no warning, beyond the overrides the package justifies.
lintian --fail-on error,warning "$deb" >"$work/lintian.log" 2>&1 \
    || { cat "$work/lintian.log" >&2; fail "lintian"; }
# Every tag down to the informational ones, with the overrides, shown at the end.
lintian -I --show-overrides "$deb" >"$work/lintian.log" 2>&1 || true
! grep -q '^[EWI]: .*hardening' "$work/lintian.log" || { cat "$work/lintian.log" >&2; fail "lintian: hardening"; }

[ "$(dpkg-deb -f "$deb" Package)" = nomtide ] || fail "Package"
[ "$(dpkg-deb -f "$deb" Version)" = "$NOMTIDE_VERSION" ] || fail "Version: the changelog's is not the project's"
[ "$(dpkg-deb -f "$deb" Architecture)" = "$(dpkg --print-architecture)" ] || fail "Architecture"
[ "$(dpkg-deb -f "$deb" Section)" = utils ] || fail "Section"
depends="$(dpkg-deb -f "$deb" Depends)"
for library in libc6 libqt6core6 libqt6gui6 libqt6widgets6 libstdc++6; do
    [[ "$depends" == *"$library "* || "$depends" == *"$library," || "$depends" == *"$library" ]] \
        || fail "Depends lacks $library: $depends"
done
recommends="$(dpkg-deb -f "$deb" Recommends)"
[[ "$recommends" == *qt6-translations-l10n* && "$recommends" == *qt6-wayland* ]] || fail "Recommends: $recommends"
# The long description: indented lines of plain text.
description="$(dpkg-deb -f "$deb" Description)"
[[ "$description" == "change the letter case of file and folder names"$'\n'" Nomtide changes"* ]] \
    || fail "Description: $description"

listing="$(dpkg-deb -c "$deb" | awk '{print $6}')"
for file in ./usr/bin/nomtide ./usr/bin/nomtide-cli ./usr/share/applications/nomtide.desktop \
    ./usr/share/metainfo/org.nomtide.Nomtide.metainfo.xml \
    ./usr/share/icons/hicolor/48x48/apps/nomtide.png ./usr/share/icons/hicolor/scalable/apps/nomtide.svg \
    ./usr/share/man/man1/nomtide.1.gz ./usr/share/man/man1/nomtide-cli.1.gz \
    ./usr/share/bash-completion/completions/nomtide-cli ./usr/share/doc/nomtide/copyright \
    ./usr/share/doc/nomtide/changelog.gz \
    ./usr/share/kio/servicemenus/nomtide-change-letter-case.desktop \
    ./usr/share/nemo/actions/nomtide-change-letter-case.nemo_action \
    ./usr/share/nomtide/nautilus-script ./usr/share/nomtide/thunar-action.xml; do
    grep -qx -- "$file" <<<"$listing" || fail "not in the package: $file"
done
! grep -q -- '/usr/local\|_test$\|_bench$' <<<"$listing" || fail "unexpected files in the package"

dpkg-deb -x "$deb" "$work/root"
# KDE 6 runs a service menu only when it is executable; so is the Nautilus script.
for file in usr/share/kio/servicemenus/nomtide-change-letter-case.desktop usr/share/nomtide/nautilus-script; do
    [ "$(stat -c %a "$work/root/$file")" = 755 ] || fail "$file mode $(stat -c %a "$work/root/$file")"
done
[ "$("$work/root/usr/bin/nomtide-cli" --version)" = "nomtide-cli $NOMTIDE_VERSION" ] || fail "unpacked nomtide-cli"
[ "$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$work/root/usr/bin/nomtide" --version)" = "nomtide $NOMTIDE_VERSION" ] \
    || fail "unpacked nomtide"
echo "package check passed: $(basename "$deb")"
grep '^[EWIO]: ' "$work/lintian.log" || true
