#!/usr/bin/env bash
# Starts the program's windows under Xvfb (a virtual X display) and saves pictures of them:
# docs/main-window.png (the main window with sample folders, for the README) and
# docs/password-window.png. The sample folders, data file and settings store live in a temporary
# folder that is removed afterwards; nothing of the user's is touched.
# Usage: scripts/screenshot.sh [OUTPUT_FOLDER]   (default: docs)
set -euo pipefail
cd "$(dirname "$0")/.."
out="${1:-docs}"
scripts/setup.sh test
cmake -S . -B build-screenshot -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DHN_BUILD_BENCHMARKS=OFF \
    >/dev/null
cmake --build build-screenshot --target hn_screenshot >/dev/null
mkdir -p "$out"
# A 96 dots-per-inch screen, where 15 twips make one pixel as the layouts assume.
QT_QPA_PLATFORM=xcb xvfb-run --auto-servernum --server-args="-screen 0 1024x768x24 -dpi 96" \
    build-screenshot/tests/ui/hn_screenshot "$out"
