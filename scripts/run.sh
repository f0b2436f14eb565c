#!/usr/bin/env bash
# Sets up, builds and starts Hidenooks.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh run
# The same build folder and options as the README's install commands, so installing rebuilds nothing.
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DHN_BUILD_TESTS=OFF -DHN_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build build --target hidenooks
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "error: no desktop session (DISPLAY and WAYLAND_DISPLAY are unset); the program needs one." >&2
    echo "       It was built as build/ui/hidenooks." >&2
    exit 1
fi
exec build/ui/hidenooks "$@"
