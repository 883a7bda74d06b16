#!/usr/bin/env bash
# Takes the screenshots of the README and the metainfo again, under Xvfb, into
# docs/screenshots/. Needs a build (cmake --build build) and the packages xvfb and xauth.
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
xvfb-run -a -s "-screen 0 1024x768x24" env -u QT_QPA_PLATFORM LC_ALL=C.UTF-8 \
    "$build/tools/nomtide-screenshots" docs/screenshots
ls -l docs/screenshots
