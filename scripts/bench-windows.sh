#!/usr/bin/env bash
# The state pass (existence and hidden state of every folder, one attribute read each) over the
# same 10,000 folders, half of them hidden: the Linux build natively, the Windows build under Wine.
# Release builds in build-win-bench and build-xcheck-bench. Usage: bench-windows.sh [COUNT] [PASSES]
set -euo pipefail
cd "$(dirname "$0")/.."

count=${1:-10000}
passes=${2:-20}
wine=${HN_WINE:-/usr/lib/wine/wine64}
win=build-win-bench
linux=build-xcheck-bench
generator=()
command -v ninja >/dev/null && generator=(-G Ninja)

build() {
    local dir=$1
    shift
    cmake -S . -B "$dir" "${generator[@]}" -DCMAKE_BUILD_TYPE=Release -DHN_BUILD_UI=OFF \
        -DHN_BUILD_BENCHMARKS=OFF -DHN_WITH_PASSWORD=OFF "$@" >/dev/null
    cmake --build "$dir" -j2 --target wine_probe >/dev/null
}
build "$linux"
build "$win" -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64-x86_64.cmake" -DHN_WINE="$wine"

prefix="$PWD/$win/wine-prefix"
under_wine() { scripts/windows/wine-run.sh "$wine" "$prefix" "$win/tests/wine_probe.exe" "$@" | tr -d '\r'; }

scratch=$(mktemp -d /tmp/hn-bench-win-XXXXXX)
trap 'rm -rf "$scratch"' EXIT
folders="$scratch/folders"
wine_folders="Z:${folders//\//\\}"

"$linux/tests/wine_probe" make-folders "$folders" "$count" >/dev/null
under_wine >/dev/null  # makes the prefix and starts the Wine server outside the timings

start=$(date +%s%N)
under_wine >/dev/null
startup_ms=$((($(date +%s%N) - start) / 1000000))

linux_out=$("$linux/tests/wine_probe" state-pass "$folders" "$count" "$passes")
wine_out=$(under_wine state-pass "$wine_folders" "$count" "$passes")

python3 - "$count" "$passes" "$linux_out" "$wine_out" "$startup_ms" <<'PY'
import sys

count, passes = int(sys.argv[1]), int(sys.argv[2])
def parse(line):
    return dict(part.split("=") for part in line.split())
linux, wine = parse(sys.argv[3]), parse(sys.argv[4])
print(f"State pass over {count} folders (half hidden), fastest of {passes} passes:")
for name, run in (("Linux build", linux), ("Windows build under Wine", wine)):
    ms = int(run["ns"]) / 1e6
    print(f"  {name:<26} {ms:9.2f} ms  {ms * 1000 / count:7.2f} us/folder"
          f"  (exists {run['exists']}, hidden {run['hidden']})")
print(f"  ratio Wine / Linux        {int(wine['ns']) / int(linux['ns']):9.2f}x")
print(f"  one Wine program start    {int(sys.argv[5]):9d} ms (not in the passes)")
for run in (linux, wine):
    if int(run["exists"]) != count or int(run["hidden"]) != count // 2 + count % 2:
        sys.exit("the two builds do not see the expected folders")
PY
