# SPDX-License-Identifier: GPL-3.0-or-later
# Sourced by the checks. need TOOL PACKAGE: the check fails, naming the Debian package to
# install, when TOOL is not on PATH, rather than passing on less than it claims to check.
need() {
    command -v "$1" >/dev/null || {
        echo "FAIL: $1 is not installed: install the Debian package $2 (tools/test.sh does)" >&2
        exit 1
    }
}
