#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Checks the file managers' "Change letter case..." entries as installed under PREFIX:
# each is in its place, labelled in English and Swedish, valid as far as a validator
# knows its format, and hands the folder to nomtide as one argument, never through a
# shell. Where a launcher is at hand (GLib's for desktop entries, sh for the Nautilus
# script), the entry is run on folders with awkward names against a stand-in nomtide
# that records its arguments. Nomtide's own desktop entry claims no folders: opening one
# stays the file managers' own.
#   file_manager_check.sh PREFIX
set -euo pipefail
source "$(dirname "$0")/need.sh"
need desktop-file-validate desktop-file-utils
need xmllint libxml2-utils
need gio libglib2.0-bin
prefix="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

dolphin="$prefix/share/kio/servicemenus/nomtide-change-letter-case.desktop"
nemo="$prefix/share/nemo/actions/nomtide-change-letter-case.nemo_action"
nautilus="$prefix/share/nomtide/nautilus-script"
thunar="$prefix/share/nomtide/thunar-action.xml"
english='Change letter case...'
swedish='Ändra skiftläge...'

# A stand-in nomtide that writes each argument it gets on a line of its own, and folders
# whose names a shell or a careless quoting would split, expand or run.
mkdir "$work/bin"
cat >"$work/bin/nomtide" <<SCRIPT
#!/bin/sh
for argument in "\$@"; do printf '%s\n' "\$argument"; done >>"$work/arguments"
SCRIPT
chmod +x "$work/bin/nomtide"
folders=("$work/My Music" "$work/it's \"quoted\"" "$work/\$(touch ran) \`touch ran\` *" "$work/-n")
for folder in "${folders[@]}"; do mkdir "$folder"; done
: >"$work/plain-file"
# Arguments [COUNT]: the COUNT arguments (1 by default) the stand-in got since the last
# call, once they are all there (the launchers do not wait for it), or what it got in 10 s.
Arguments() {
    local i
    for ((i = 0; i < 50; ++i)); do
        [ "$(cat "$work/arguments" 2>/dev/null | wc -l)" -ge "${1:-1}" ] && break
        sleep 0.2
    done
    cat "$work/arguments" 2>/dev/null || true
    rm -f "$work/arguments"
}

# Dolphin: a KDE service menu, a desktop entry of type Service, which KDE 6 runs only
# when it is executable. desktop-file-validate knows applications only: the file is
# checked as one, with the action's command as its own, and launched by GLib so.
[ -x "$dolphin" ] || fail "Dolphin service menu not executable"
grep -qx 'Type=Service' "$dolphin" || fail "Dolphin: Type"
grep -qx 'MimeType=inode/directory;' "$dolphin" || fail "Dolphin: MimeType"
grep -qx "Name=$english" "$dolphin" || fail "Dolphin: Name"
grep -qx "Name\[sv\]=$swedish" "$dolphin" || fail "Dolphin: Name[sv]"
exec_line="$(grep '^Exec=' "$dolphin")"
[ "$exec_line" = 'Exec=nomtide %f' ] || fail "Dolphin: $exec_line"
{
    sed -e 's/^Type=Service$/Type=Application/' -e '/^MimeType=/d' -e '/^Actions=/d' \
        -e '/^\[Desktop Action /,$d' "$dolphin"
    echo "Name=$english"
    echo "$exec_line"
} >"$work/dolphin-as-application.desktop"
desktop-file-validate "$work/dolphin-as-application.desktop" || fail "Dolphin: the entry does not validate"
sed -n '/^\[Desktop Action /,$p' "$dolphin" | sed 's/^\[Desktop Action .*\]$/[Desktop Entry]\nType=Application/' \
    >"$work/dolphin-action.desktop"
desktop-file-validate "$work/dolphin-action.desktop" || fail "Dolphin: the action does not validate"
for folder in "${folders[@]}"; do
    (cd "$work" && PATH="$work/bin:$PATH" gio launch "$work/dolphin-action.desktop" "$folder" 2>/dev/null)
    got="$(Arguments)"
    [ "$got" = "$folder" ] || fail "Dolphin's command on '$folder' gave: $got"
done

# Nemo: an action file in Nemo's own key-file format, its command parsed by GLib's shell
# syntax without a shell; the path list is put in double quotes, in which Nemo escapes
# the quotes of a name.
for line in "Name=$english" "Name[sv]=$swedish" 'Exec=nomtide %F' 'Quote=double' 'Selection=s' \
    'Extensions=dir;' 'UriScheme=file'; do
    grep -qxF -- "$line" "$nemo" || fail "Nemo action lacks $line"
done
[ "$(head -n1 "$nemo")" = '[Nemo Action]' ] || fail "Nemo: group"
bad="$(grep -vn '^$\|^#\|^\[Nemo Action\]$\|^[A-Za-z-]*\(\[[a-zA-Z_@]*\]\)\?=' "$nemo" || true)"
[ -z "$bad" ] || fail "Nemo: lines that are not keys: $bad"

# Thunar: one <action> of uca.xml, for the user to copy in; its %f is quoted by Thunar.
xmllint --noout "$thunar" || fail "Thunar: not well-formed"
value() { xmllint --xpath "$1" "$thunar"; }
[ "$(value 'string(/action/command)')" = 'nomtide %f' ] || fail "Thunar: command"
[ "$(value 'string(/action/name[not(@xml:lang)])')" = "$english" ] || fail "Thunar: name"
[ "$(value 'string(/action/name[@xml:lang="sv"])')" = "$swedish" ] || fail "Thunar: Swedish name"
[ "$(value 'count(/action/directories)')" = 1 ] || fail "Thunar: not offered on folders"
[ "$(value 'count(/action/*[self::audio-files or self::image-files or self::text-files or self::video-files or self::other-files])')" = 0 ] \
    || fail "Thunar: offered on files"

# Nautilus: a script, run in the folder shown with the names selected as arguments
# (relative), or with none; plain files are passed over.
[ -x "$nautilus" ] || fail "Nautilus script not executable"
sh -n "$nautilus" || fail "Nautilus script: syntax"
for folder in "${folders[@]}"; do
    (cd "$work" && PATH="$work/bin:$PATH" "$nautilus" "$(basename "$folder")" plain-file)
    got="$(Arguments)"
    [ "$got" = "$folder" ] || fail "Nautilus script on '$(basename "$folder")' gave: $got"
done
(cd "$work/My Music" && PATH="$work/bin:$PATH" "$nautilus")
[ "$(Arguments)" = "$work/My Music" ] || fail "Nautilus script without a selection"
(cd / && PATH="$work/bin:$PATH" "$nautilus" "$work/-n" "$work/My Music")
[ "$(Arguments 2 | sort)" = "$(printf '%s\n' "$work/-n" "$work/My Music" | sort)" ] \
    || fail "Nautilus script on two folders"

# Opening a folder stays the file managers' own: with Nomtide's entry beside another
# folder handler whose name sorts after it, and no default pinned, the other stays the
# default, and Nomtide's entry is not offered for folders at all.
need update-desktop-database desktop-file-utils
mkdir -p "$work/mime/data/applications" "$work/mime/home" "$work/mime/config" "$work/mime/bin"
cp "$prefix/share/applications/nomtide.desktop" "$work/mime/data/applications/"
printf '#!/bin/sh\n' >"$work/mime/bin/zfiles"
cp "$work/mime/bin/zfiles" "$work/mime/bin/nomtide"
chmod +x "$work/mime/bin/zfiles" "$work/mime/bin/nomtide"
printf '[Desktop Entry]\nType=Application\nName=Files\nExec=zfiles %%U\nMimeType=inode/directory;\n' \
    >"$work/mime/data/applications/zfiles.desktop"
update-desktop-database "$work/mime/data/applications"
folder_handlers="$(env -i PATH="$work/mime/bin:/usr/bin:/bin" HOME="$work/mime/home" \
    XDG_DATA_HOME="$work/mime/home" XDG_DATA_DIRS="$work/mime/data" \
    XDG_CONFIG_HOME="$work/mime/config" XDG_CONFIG_DIRS="$work/mime/config" \
    gio mime inode/directory)"
grep -q "inode/directory.*: zfiles.desktop$" <<<"$folder_handlers" \
    || fail "another folder handler is not the default: $folder_handlers"
! grep -q nomtide.desktop <<<"$folder_handlers" || fail "Nomtide claims folders: $folder_handlers"

[ ! -e "$work/ran" ] || fail "a name was run as a command"
echo "file manager check passed"
