#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Takes the screenshots of docs/screenshots.md and the metainfo again, under Xvfb, into
# docs/screenshots/. Needs a configured build folder (the first command of the README)
# and the packages xvfb and xauth; the screenshot tool is not part of a plain build, so
# the folder is configured with it here and the tool built.
#   screenshots.sh [BUILD_FOLDER]
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
cmake -S . -B "$build" -DNOMTIDE_BUILD_SCREENSHOTS=ON >/dev/null
cmake --build "$build" --target nomtide-screenshots
xvfb-run -a -s "-screen 0 1024x768x24" env -u QT_QPA_PLATFORM LC_ALL=C.UTF-8 \
    "$build/tools/nomtide-screenshots" docs/screenshots
ls -l docs/screenshots
