#!/usr/bin/env bash
# Makes the pictures in docs/: starts the program's windows under Xvfb (a virtual X display, no
# window manager) and saves docs/password-window.png, docs/main-window.png (five sample folders:
# three hidden, one visible, one missing, the visible one selected), docs/folder-select.png,
# docs/comments.png and docs/set-password.png. The sample folders, data file and settings store
# live in a temporary folder that is removed afterwards; nothing of the user's is touched.
# Installs only what the pictures need: the build packages, GoogleTest (the picture tool is built
# beside the window tests), Xvfb and xauth.
# Usage: scripts/screenshot.sh [OUTPUT_FOLDER]   (default: docs)
set -euo pipefail
cd "$(dirname "$0")/.."
out="${1:-docs}"
scripts/setup.sh pictures
cmake -S . -B build-screenshot -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DHN_BUILD_BENCHMARKS=OFF \
    -DHN_WINDOWS_BUILD_DIR= >/dev/null
cmake --build build-screenshot --target hn_screenshot >/dev/null
mkdir -p "$out"
# A 96 dots-per-inch screen, where 15 twips make one pixel as the layouts assume.
QT_QPA_PLATFORM=xcb xvfb-run --auto-servernum --server-args="-screen 0 1024x768x24 -dpi 96" \
    build-screenshot/tests/ui/hn_screenshot "$out"
