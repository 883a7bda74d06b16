#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the build into a scratch prefix and checks what arrived: the programs, the
# desktop entry and the metainfo (through their validators), the icons at their sizes,
# the manual pages (through groff's warnings), the bash completion, the copyright file and
# the file managers' menu entries (through file_manager_check.sh).
#   install_check.sh BUILD_FOLDER
set -euo pipefail
source "$(dirname "$0")/need.sh"
need cmake cmake
need desktop-file-validate desktop-file-utils
need appstreamcli appstream
need file file
need groff groff-base
need col bsdextrautils
need zcat gzip
build="$1"
prefix="$(mktemp -d)"
trap 'rm -rf "$prefix"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$prefix" >/dev/null

expected=(
    bin/nomtide
    bin/nomtide-cli
    share/applications/nomtide.desktop
    share/metainfo/org.nomtide.Nomtide.metainfo.xml
    share/icons/hicolor/scalable/apps/nomtide.svg
    share/man/man1/nomtide.1.gz
    share/man/man1/nomtide-cli.1.gz
    share/bash-completion/completions/nomtide-cli
    share/doc/nomtide/copyright
    share/kio/servicemenus/nomtide-change-letter-case.desktop
    share/nemo/actions/nomtide-change-letter-case.nemo_action
    share/nomtide/nautilus-script
    share/nomtide/thunar-action.xml
)
for size in 16 22 24 32 48 64 128 256; do
    expected+=("share/icons/hicolor/${size}x${size}/apps/nomtide.png")
done
for file in "${expected[@]}"; do
    [ -s "$prefix/$file" ] || fail "not installed: $file"
done
# Nothing else: no test programs, benchmarks or helpers.
extra="$(cd "$prefix" && find . -type f | sed 's|^\./||' | sort | comm -23 - <(printf '%s\n' "${expected[@]}" | sort))"
[ -z "$extra" ] || fail "installed but not expected: $extra"

# No web or e-mail address but those the build was given, the licence's own and the SVG
# icon's XML namespaces: the project has none of its own to invent.
allowed=(https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/ https://www.gnu.org/licenses/
    http://www.w3.org/2000/svg http://www.w3.org/1999/xlink)
[ -z "${NOMTIDE_HOMEPAGE:-}" ] || allowed+=("$NOMTIDE_HOMEPAGE")
[ -z "${NOMTIDE_SCREENSHOTS_URL:-}" ] || allowed+=("$NOMTIDE_SCREENSHOTS_URL"/{window-english,window-swedish,confirm-english}.png)
found="$( (cd "$prefix" && find . -type f -name '*.gz' -exec zcat {} + && find . -type f ! -name '*.gz' -exec grep -Ih '' {} +) \
    | grep -Eo '[a-z]+://[^ <>")]*|[A-Za-z0-9._%+-]+@[A-Za-z0-9.-]+\.[A-Za-z]{2,}' | sort -u || true)"
while IFS= read -r address; do
    [ -z "$address" ] && continue
    [[ " ${allowed[*]} " == *" $address "* ]] || fail "address not given to the build: $address"
done <<<"$found"

# The programs run from where they were installed.
[ "$("$prefix/bin/nomtide-cli" --version)" = "nomtide-cli $NOMTIDE_VERSION" ] || fail "nomtide-cli --version"
[ "$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$prefix/bin/nomtide" --version)" = "nomtide $NOMTIDE_VERSION" ] \
    || fail "nomtide --version"

desktop-file-validate "$prefix/share/applications/nomtide.desktop"
grep -qx 'Exec=nomtide %f' "$prefix/share/applications/nomtide.desktop" || fail "Exec line"
grep -qx 'Categories=Utility;FileTools;' "$prefix/share/applications/nomtide.desktop" || fail "Categories"
grep -q '^Name\[sv\]=' "$prefix/share/applications/nomtide.desktop" || fail "Swedish name"
grep -q '^Comment\[sv\]=' "$prefix/share/applications/nomtide.desktop" || fail "Swedish comment"
appstreamcli validate --no-net "$prefix/share/metainfo/org.nomtide.Nomtide.metainfo.xml"
grep -q "<release version=\"$NOMTIDE_VERSION\" date=\"$NOMTIDE_RELEASE_DATE\"/>" \
    "$prefix/share/metainfo/org.nomtide.Nomtide.metainfo.xml" || fail "metainfo release"
grep -q '<project_license>GPL-3.0-or-later</project_license>' "$prefix/share/metainfo/org.nomtide.Nomtide.metainfo.xml" \
    || fail "metainfo project licence"

for size in 16 22 24 32 48 64 128 256; do
    file -b "$prefix/share/icons/hicolor/${size}x${size}/apps/nomtide.png" | grep -q "PNG image data, $size x $size," \
        || fail "icon of $size pixels"
done
grep -q '<svg' "$prefix/share/icons/hicolor/scalable/apps/nomtide.svg" || fail "SVG icon"

for page in nomtide nomtide-cli; do
    warnings="$(zcat "$prefix/share/man/man1/$page.1.gz" | groff -man -ww -z 2>&1)"
    [ -z "$warnings" ] || fail "$page.1: $warnings"
    zcat "$prefix/share/man/man1/$page.1.gz" | grep -q "Nomtide $NOMTIDE_VERSION" || fail "$page.1 version"
done

completions="$(bash -c 'source "$1"; COMP_WORDS=(nomtide-cli --re); COMP_CWORD=1; _nomtide_cli; echo "${COMPREPLY[*]}"' _ \
    "$prefix/share/bash-completion/completions/nomtide-cli")"
[ "$completions" = "--recursive" ] || fail "completion of --re gave '$completions'"

# Every option that --help names is completed and described in the manual page.
all="$(bash -c 'source "$1"; COMP_WORDS=(nomtide-cli --); COMP_CWORD=1; _nomtide_cli; echo "${COMPREPLY[*]}"' _ \
    "$prefix/share/bash-completion/completions/nomtide-cli")"
page="$(zcat "$prefix/share/man/man1/nomtide-cli.1.gz" | groff -man -Tutf8 2>/dev/null | col -b)"
for option in $(LC_ALL=C "$prefix/bin/nomtide-cli" --help | grep -o -- '--[a-z-]*' | sort -u); do
    [ "$option" = "--" ] && continue
    [[ " $all " == *" $option "* ]] || fail "completion lacks $option"
    grep -q -- "$option" <<<"$page" || fail "nomtide-cli.1 lacks $option"
done
for option in $(LC_ALL=C "$prefix/bin/nomtide-cli" --help | grep -o -- ' -[a-zA-Z],' | tr -d ' ,'); do
    grep -q -- "$option," <<<"$page" || fail "nomtide-cli.1 lacks $option"
done
# The copyright file in Debian's machine-readable format: the format's header first, every
# licence that a Files paragraph names given in full in a paragraph of its own, the
# program's own GPL-3+ and the complete text of the GPL where it refers to it.
copyright="$prefix/share/doc/nomtide/copyright"
[ "$(head -n1 "$copyright")" = "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/" ] \
    || fail "copyright: format header"
grep -qx 'Upstream-Name: Nomtide' "$copyright" || fail "copyright: Upstream-Name"
awk '/^Files: \*$/ { star = 1 } star && /^License: / { print $2; exit }' "$copyright" | grep -qx 'GPL-3+' \
    || fail "copyright: Files: * is not GPL-3+"
named="$(awk '/^Files: / { files = 1 } /^$/ { files = 0 } files && /^License: / { print $2 }' "$copyright" | sort -u)"
[ -n "$named" ] || fail "copyright: no Files paragraph with a licence"
for licence in $named; do
    text="$(awk -v l="$licence" '/^$/ { para = 1; next } para && $0 == "License: " l { on = 1; para = 0; next }
        on && /^ / { print; next } { on = 0; para = 0 }' "$copyright")"
    [ -n "$text" ] || fail "copyright: no stand-alone paragraph with the text of $licence"
done
grep -q '/usr/share/common-licenses/GPL-3' "$copyright" || fail "copyright: where the GPL is found"
# Every line a field, a continuation (a leading blank) or the empty line between paragraphs.
bad="$(grep -vn '^$\|^ \|^[A-Za-z][A-Za-z-]*: ' "$copyright" || true)"
[ -z "$bad" ] || fail "copyright: lines that are not fields: $bad"
bash "$(dirname "$0")/file_manager_check.sh" "$prefix"
echo "install check passed"
