#!/usr/bin/env bash
# Cross-builds the core and its tests for 64-bit Windows with MinGW-w64 and runs them under Wine in
# a throwaway prefix inside the build folder; the Linux build's cross checks later drive its probe.
# libsodium for the password store is cross-built once by scripts/windows/mingw-sodium.sh and cached.
# Needs g++-mingw-w64-x86-64-posix and wine64 (scripts/setup.sh test installs them). Ends with
# ctest's summary line; non-zero on any failure.
set -uo pipefail
cd "$(dirname "$0")/../.."

wine=${HN_WINE:-/usr/lib/wine/wine64}
win=build-win
werror=OFF
[ "${CI:-}" = true ] && werror=ON
generator=()
command -v ninja >/dev/null && generator=(-G Ninja)

for tool in x86_64-w64-mingw32-g++-posix "$wine"; do
    if ! command -v "$tool" >/dev/null; then
        echo "error: $tool is missing (scripts/setup.sh test installs it)" >&2
        exit 1
    fi
done

status=0

if ! sodium=$(scripts/windows/mingw-sodium.sh | tail -n 1) || [ -z "$sodium" ]; then
    echo "error: no libsodium for MinGW" >&2
    exit 1
fi

# Runs a command quietly; shows its output only when it fails.
quiet() {
    local log rc
    log=$(mktemp)
    "$@" >"$log" 2>&1
    rc=$?
    [ "$rc" -eq 0 ] || cat "$log" >&2
    rm -f "$log"
    return "$rc"
}

prefix="$PWD/$win/wine-prefix"
start_wine() { scripts/windows/wine-run.sh "$wine" "$prefix" "$win/tests/wine_probe.exe"; }

echo "-- Windows build in $win, tests under Wine"
if quiet cmake -S . -B "$win" "${generator[@]}" \
        -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64-x86_64.cmake" -DCMAKE_BUILD_TYPE=Debug \
        -DHN_WINE="$wine" -DHN_WINEPREFIX="$prefix" -DHN_BUILD_UI=OFF \
        -DHN_BUILD_BENCHMARKS=OFF -DHN_WITH_PASSWORD=ON -DCMAKE_PREFIX_PATH="$sodium" \
        -DHN_WERROR="$werror" &&
    quiet cmake --build "$win" -j2; then
    # Make the prefix before ctest starts several programs at once; a broken one is made anew.
    if ! start_wine >/dev/null 2>&1; then
        rm -rf "$prefix" "$prefix.lock" "$prefix.boot.log"
        quiet start_wine || echo "error: Wine does not start in $prefix" >&2
    fi
    ctest --test-dir "$win" --output-on-failure -j2 || status=1
else
    echo "error: the Windows build failed" >&2
    status=1
fi

# Let the Wine server of the prefix finish before returning.
server="$(dirname "$wine")/wineserver"
[ -x "$server" ] && WINEPREFIX="$prefix" "$server" -w 2>/dev/null

exit "$status"
