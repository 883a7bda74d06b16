#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The release date of the metainfo, as data/release_date.cmake finds it: the day of
# SOURCE_DATE_EPOCH, else of the last commit, else today, in UTC where it is a time.
#   release_date_check.sh SOURCE_DIR
set -euo pipefail
source "$(dirname "$0")/need.sh"
need cmake cmake
need git git
source="$(cd "$1" && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cat >"$work/date.cmake" <<SCRIPT
include("$source/data/release_date.cmake")
nomtide_release_date(date "\${CHECKOUT}")
file(WRITE "\${OUT}" "\${date}")
SCRIPT
cmake="$(command -v cmake)"
# ReleaseDate FOLDER [env assignments...]: the date found for the sources in FOLDER.
ReleaseDate() {
    local folder="$1"
    shift
    rm -f "$work/out"
    env -u SOURCE_DATE_EPOCH "$@" "$cmake" -DCHECKOUT="$folder" -DOUT="$work/out" -P "$work/date.cmake"
    cat "$work/out"
}
expect() {  # expect WANTED WHAT GOT
    [ "$3" = "$1" ] || fail "$2: got '$3', wanted '$1'"
}

# A checkout whose last commit was made on 3 February 2001, and a folder of sources
# without git.
git init -q "$work/checkout"
git -C "$work/checkout" -c user.name=test -c user.email= commit -q --allow-empty -m first
GIT_COMMITTER_DATE="2001-02-03T23:30:00+0000" \
    git -C "$work/checkout" -c user.name=test -c user.email= commit -q --allow-empty -m second
mkdir "$work/unpacked"

expect 1970-01-01 "the last second of a day" "$(ReleaseDate "$work/unpacked" SOURCE_DATE_EPOCH=86399)"
expect 1970-01-02 "the first second of the next" "$(ReleaseDate "$work/unpacked" SOURCE_DATE_EPOCH=86400)"
expect 2009-02-13 "SOURCE_DATE_EPOCH before the commit's date" "$(ReleaseDate "$work/checkout" SOURCE_DATE_EPOCH=1234567890)"
expect 2001-02-03 "the last commit" "$(ReleaseDate "$work/checkout")"
expect 2001-02-03 "the last commit, SOURCE_DATE_EPOCH empty" "$(ReleaseDate "$work/checkout" SOURCE_DATE_EPOCH=)"

# Without git, or without a checkout: the day of the configuration.
for case in "unpacked" "no git"; do
    before="$(date -u +%F)"
    if [ "$case" = unpacked ]; then
        got="$(ReleaseDate "$work/unpacked")"
    else
        got="$(ReleaseDate "$work/checkout" PATH=/nonexistent)"
    fi
    after="$(date -u +%F)"
    [ "$got" = "$before" ] || [ "$got" = "$after" ] || fail "$case: got '$got', wanted today ($before)"
done
echo "release date check passed"
