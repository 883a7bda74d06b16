# SPDX-License-Identifier: GPL-3.0-or-later
# bash completion for nomtide-cli: its options, then folders.
_nomtide_cli() {
    local cur prev
    cur="${COMP_WORDS[COMP_CWORD]}"
    prev="${COMP_WORDS[COMP_CWORD-1]}"
    # The pattern of --exclude and of --include is the user's own.
    if [[ "$prev" == --exclude || "$prev" == --include ]]; then
        COMPREPLY=()
        return 0
    fi
    if [[ "$cur" == -* ]]; then
        local options="--upper --lower --correct --name-only --extension-only --recursive --files --folders --hidden --exclude --include --dry-run --yes --verbose --undo --history --null --absolute --help --version"
        mapfile -t COMPREPLY < <(compgen -W "$options" -- "$cur")
        return 0
    fi
    compopt -o filenames 2>/dev/null
    mapfile -t COMPREPLY < <(compgen -d -- "$cur")
    return 0
}
complete -F _nomtide_cli nomtide-cli
