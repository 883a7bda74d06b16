#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Keeps core/ free of file, folder, environment and process calls of its own: those go
# through the seams of platform/, so that tests can play every case in memory. Fails
# naming each line of a core file that makes such a call, and each exception below that
# is no longer needed. Comments are not looked at.
#   core_purity_check.sh CORE_FOLDER
set -euo pipefail
core="$1"

# Files allowed to make such calls, each with its reason. Keep the list exact: an entry
# whose file makes no such call any more fails the check until it is removed.
declare -A allowed=(
    [journal.cpp]="finds, reads and writes the journal files itself; they go behind a journal store of their own"
)

# The calls, as extended regular expressions. QDir counts as a call except for its text
# helpers (toNativeSeparators, cleanPath, separator), whose header may be included.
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
)
pattern="$(IFS='|'; echo "${forbidden[*]}")"

# The lines of File that make such calls, as "file:line:text"; comments and the allowed
# QDir text helpers are taken out before looking.
calls() {
    local number
    sed -E -e 's://.*$::' \
        -e 's/QDir::(toNativeSeparators|cleanPath|separator)\b//g' \
        -e 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*<QDir>[[:space:]]*$//' "$1" |
        { grep -nE "$pattern" || true; } | cut -d: -f1 |
        while read -r number; do
            echo "${1#"$folder"/}:$number:$(sed -n "${number}p" "$1")"
        done
}

# Checks Folder; prints what is wrong and answers 1 when anything is.
check() {
    local folder="$1" wrong=0 file name found
    while IFS= read -r file; do
        name="${file#"$folder"/}"
        found="$(calls "$file")"
        if [ -n "${allowed[$name]+set}" ]; then
            if [ -z "$found" ]; then
                echo "core/$name makes no file, folder, environment or process call any more:" \
                     "remove it from the allowed files of $(basename "$0")"
                wrong=1
            fi
        elif [ -n "$found" ]; then
            echo "$found" | sed 's|^|core/|'
            wrong=1
        fi
    done < <(find "$folder" -name '*.cpp' -o -name '*.h' | sort)
    for name in "${!allowed[@]}"; do
        if [ ! -e "$folder/$name" ]; then
            echo "core/$name is gone: remove it from the allowed files of $(basename "$0")"
            wrong=1
        fi
    done
    return "$wrong"
}

# The check itself must see every call it names, and nothing else: a scratch folder
# holds one file per call, and one file with the forms that are allowed.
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
)
i=0
for line in "${calls_seen[@]}"; do
    mkdir "$scratch/$i"
    printf '%s\n' "$line" >"$scratch/$i/call.cpp"
    echo 'QFile file(path);' >"$scratch/$i/journal.cpp"
    if check "$scratch/$i" >/dev/null; then
        echo "FAIL: the check does not see: $line" >&2
        exit 1
    fi
    i=$((i + 1))
done
mkdir "$scratch/clean"
cat >"$scratch/clean/clean.cpp" <<'CPP'
#include <QDir>
// QFile, getenv() and open( in a comment
const QString native = QDir::toNativeSeparators(QDir::cleanPath(path) + QDir::separator());
fs.OpenFolder(path, &folder);
Reopen(x);
CPP
echo 'QFile file(path);' >"$scratch/clean/journal.cpp"
if ! check "$scratch/clean"; then
    echo "FAIL: the check sees calls where there are none" >&2
    exit 1
fi
mkdir "$scratch/stale"
: >"$scratch/stale/journal.cpp"
if check "$scratch/stale" >/dev/null; then
    echo "FAIL: the check keeps an exception that is no longer needed" >&2
    exit 1
fi

if ! check "$core"; then
    echo "FAIL: core/ calls the system itself; go through a seam of platform/" >&2
    exit 1
fi
echo "core/ makes no file, folder, environment or process call outside: ${!allowed[*]}"
