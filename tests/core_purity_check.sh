#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Keeps core/ and app/ free of file, folder, environment and process calls of their own,
# and of the system's own services: those go through the seams of platform/, built in
# each program's main() and passed down, so that tests can play every case in memory.
# Fails naming each line of a file that makes such a call, and each exception below that
# is no longer needed. Comments are not looked at.
#   core_purity_check.sh FOLDER...   (the core and app folders)
set -euo pipefail
(($# > 0)) || { echo "usage: $(basename "$0") FOLDER..." >&2; exit 2; }

# Files allowed to make such calls, as FOLDER/FILE, each with its reason. Keep the list
# exact: an entry whose file makes no such call any more fails the check until it is
# removed.
declare -A allowed=()

# The calls, as extended regular expressions. QDir counts as a call except for its text
# helpers (toNativeSeparators, cleanPath, separator, isRelativePath), whose header may be
# included. The
# system's own services (SystemFileSystem(), SystemEnvironment() and the like, the
# program's path and the resolution of a path) are reached from main() alone.
forbidden=(
    '\bQFile'
    '\bQDir'
    'QSaveFile'
    'QStandardPaths'
    'qEnvironmentVariable'
    'qgetenv'
    '\bgetenv'
    'applicationPid'
    'getpid'
    '\bopen\('
    '\bfopen\('
    'QProcess'
    'QDateTime::current'
    '\bSystem[A-Za-z]*\('
    '\bProgramFilePath\b'
    '\bRealPath\b'
)
pattern="$(IFS='|'; echo "${forbidden[*]}")"

# The lines of File that make such calls, as "file:line:text"; comments and the allowed
# QDir text helpers are taken out before looking.
calls() {
    local number
    sed -E -e 's://.*$::' \
        -e 's/QDir::(toNativeSeparators|cleanPath|separator|isRelativePath)\b//g' \
        -e 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*<QDir>[[:space:]]*$//' "$1" |
        { grep -nE "$pattern" || true; } | cut -d: -f1 |
        while read -r number; do
            echo "${1#"$folder"/}:$number:$(sed -n "${number}p" "$1")"
        done
}

# Checks each Folder, whose files are named FOLDER/FILE by the last part of its path;
# prints what is wrong and answers 1 when anything is.
check() {
    local folder wrong=0 file name found label present
    for folder in "$@"; do
        while IFS= read -r file; do
            name="$(basename "$folder")/${file#"$folder"/}"
            found="$(calls "$file")"
            if [ -n "${allowed[$name]+set}" ]; then
                if [ -z "$found" ]; then
                    echo "$name makes no file, folder, environment or process call any more:" \
                         "remove it from the allowed files of $(basename "$0")"
                    wrong=1
                fi
            elif [ -n "$found" ]; then
                echo "$found" | sed "s|^|$(basename "$folder")/|"
                wrong=1
            fi
        done < <(find "$folder" -name '*.cpp' -o -name '*.h' | sort)
    done
    for label in "${!allowed[@]}"; do
        present=0
        for folder in "$@"; do
            if [ "$(basename "$folder")" = "${label%%/*}" ] && [ -e "$folder/${label#*/}" ]; then
                present=1
            fi
        done
        if [ "$present" = 0 ]; then
            echo "$label is gone: remove it from the allowed files of $(basename "$0")"
            wrong=1
        fi
    done
    return "$wrong"
}

# The check itself must see every call it names, and nothing else: scratch folders hold
# one file per call, in core/ and then in app/, and files with the forms that are allowed,
# beside a file that an exception made for the purpose allows.
declare -A kept=()
for label in "${!allowed[@]}"; do kept[$label]="${allowed[$label]}"; done
allowed=([core/journal.cpp]="an exception for the check's own test")
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
calls_seen=(
    'QFile file(path);'
    'if (QFileInfo(path).isFile()) {}'
    'QDir().mkpath(path);'
    'QDirIterator it(path);'
    'return QDir::homePath();'
    'QSaveFile file(path);'
    'QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);'
    'qEnvironmentVariable("HOME");'
    'qgetenv("HOME");'
    'std::getenv("HOME");'
    'QCoreApplication::applicationPid();'
    'getpid();'
    'file.open(QIODevice::ReadOnly);'
    '::open(name, O_RDONLY);'
    'fopen(name, "r");'
    'QProcess::execute("true");'
    'QDateTime::currentMSecsSinceEpoch();'
    'const Environment& environment = SystemEnvironment();'
    'RunCaseChange(request, listener, SystemFileSystem());'
    'JournalStore& store = SystemJournalStore();'
    'const QString program = ProgramFilePath();'
    'if (IsRootFolder(folder, RealPath)) {}'
)
i=0
for line in "${calls_seen[@]}"; do
    for part in core app; do
        mkdir -p "$scratch/$i/core" "$scratch/$i/app"
        printf '%s\n' "$line" >"$scratch/$i/$part/call.cpp"
        echo 'QFile file(path);' >"$scratch/$i/core/journal.cpp"
        if check "$scratch/$i/core" "$scratch/$i/app" >/dev/null; then
            echo "FAIL: the check does not see in $part/: $line" >&2
            exit 1
        fi
        i=$((i + 1))
    done
done
mkdir -p "$scratch/room/core/tree" "$scratch/room/app"
echo 'QFile file(path);' >"$scratch/room/core/tree/call.cpp"
echo 'QFile file(path);' >"$scratch/room/core/journal.cpp"
if check "$scratch/room/core" "$scratch/room/app" >/dev/null; then
    echo "FAIL: the check does not look into the rooms of core/" >&2
    exit 1
fi
mkdir -p "$scratch/clean/core" "$scratch/clean/app"
cat >"$scratch/clean/core/clean.cpp" <<'CPP'
#include <QDir>
// QFile, getenv(), SystemEnvironment() and open( in a comment
const QString native = QDir::toNativeSeparators(QDir::cleanPath(path) + QDir::separator());
fs.OpenFolder(path, &folder);
Reopen(x);
return {RenameOutcome::Failed, FailureCode::SystemError, message, {}};
CPP
cat >"$scratch/clean/app/clean.cpp" <<'CPP'
if (IsRootFolder(request.folder, services.realPath)) return SessionEnd::RootFolder;
FinishSecondNames(services.fileSystem, services.journals, services.environment);
CPP
echo 'QFile file(path);' >"$scratch/clean/core/journal.cpp"
if ! check "$scratch/clean/core" "$scratch/clean/app"; then
    echo "FAIL: the check sees calls where there are none" >&2
    exit 1
fi
mkdir -p "$scratch/stale/core" "$scratch/stale/app"
: >"$scratch/stale/core/journal.cpp"
if check "$scratch/stale/core" "$scratch/stale/app" >/dev/null; then
    echo "FAIL: the check keeps an exception that is no longer needed" >&2
    exit 1
fi
mkdir -p "$scratch/moved/core" "$scratch/moved/app"
echo 'QFile file(path);' >"$scratch/moved/app/journal.cpp"
if check "$scratch/moved/core" "$scratch/moved/app" >/dev/null; then
    echo "FAIL: the check allows a file in a folder its exception does not name" >&2
    exit 1
fi

unset allowed
declare -A allowed=()
for label in "${!kept[@]}"; do allowed[$label]="${kept[$label]}"; done
if ! check "$@"; then
    echo "FAIL: $* call the system itself; go through a seam of platform/, passed down" \
         "from main()" >&2
    exit 1
fi
echo "$* make no file, folder, environment, process or system service call" \
     "${allowed[*]:+outside: ${!allowed[*]}}"
