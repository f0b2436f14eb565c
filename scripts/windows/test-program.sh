#!/usr/bin/env bash
# Builds the Windows program (the windows over the core, on Qt for MinGW) and runs the window
# tests under Wine on the offscreen platform, and the program itself on Xvfb, driven by keys.
# Qt for MinGW and libsodium are built once by scripts/windows/mingw-qt.sh and scripts/windows/mingw-sodium.sh
# and cached; the first run takes 30-45 minutes longer. The program and its DLLs end up in
# build-win-ui/ui. Ends with ctest's summary line.
set -uo pipefail
cd "$(dirname "$0")/../.."

wine=${HN_WINE:-/usr/lib/wine/wine64}
dir=build-win-ui
werror=OFF
[ "${CI:-}" = true ] && werror=ON

# shellcheck source=scripts/windows/mingw-libs.sh
. scripts/windows/mingw-libs.sh

prefix="$PWD/$dir/wine-prefix"
log="$dir/build.log"
mkdir -p "$dir"
echo "-- Windows program in $dir (log: $log), window tests under Wine"
targets=(hidenooks hn_deploy_program wine_probe hn_ui_tests font_test hn_deploy_ui_tests)
if ! { "$qt/bin/qt-cmake" -S . -B "$dir" -G Ninja \
           -DQT_CHAINLOAD_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64-x86_64.cmake" \
           -DCMAKE_BUILD_TYPE=Debug -DHN_STATIC_RUNTIME=OFF -DHN_BUILD_BENCHMARKS=OFF \
           -DHN_WITH_PASSWORD=ON -DCMAKE_PREFIX_PATH="$sodium" -DHN_WINE="$wine" \
           -DHN_WINEPREFIX="$prefix" -DHN_WERROR="$werror" &&
       cmake --build "$dir" -j2 --target "${targets[@]}"; } >"$log" 2>&1; then
    grep -E -m 30 'error|FAILED' "$log" >&2 || tail -n 30 "$log" >&2
    echo "error: the Windows program failed to build; see $log" >&2
    exit 1
fi

status=0
scripts/windows/wine-run.sh "$wine" "$prefix" cmd /c exit >/dev/null 2>&1 ||
    echo "error: Wine does not start in $prefix" >&2
ctest --test-dir "$dir" -L ui --output-on-failure -j2 || status=1
# ctest shows no output of a skipped test: the reason, from its log.
sed -n 's/^skipped: /-- skipped: /p' "$dir/Testing/Temporary/LastTest.log" 2>/dev/null

server="$(dirname "$wine")/wineserver"
[ -x "$server" ] && WINEPREFIX="$prefix" "$server" -w 2>/dev/null
exit "$status"
