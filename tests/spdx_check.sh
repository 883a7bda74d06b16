#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Every source file of the project names its licence in an SPDX line near its top.
#   spdx_check.sh SOURCE_FOLDER
set -euo pipefail
source "$(dirname "$0")/need.sh"
need git git
cd "$1"
missing=0
while IFS= read -r file; do
    if ! head -n 3 "$file" | grep -q 'SPDX-License-Identifier: GPL-3.0-or-later'; then
        echo "no SPDX line: $file" >&2
        missing=1
    fi
done < <(git ls-files 2>/dev/null | grep -E '\.(cpp|h|sh|cmake)$|\.h\.in$|CMakeLists\.txt$|^\.ci/run$' \
    || find . -type f \( -name '*.cpp' -o -name '*.h' -o -name '*.sh' -o -name CMakeLists.txt \) -not -path './build*')
exit "$missing"
