#!/usr/bin/env bash
# The state pass over 1,000 folders on a real NTFS drive (a small image mounted with ntfs-3g),
# beside one plain read of the NTFS word per folder on the same mount. Needs root and FUSE.
# Usage: scripts/bench-drives.sh [BUILD_DIR]
set -uo pipefail
cd "$(dirname "$0")/.."
[ "$(id -u)" -eq 0 ] || { echo "SKIPPED: mounting an image needs root"; exit 0; }
[ -w /dev/fuse ] || { echo "SKIPPED: no usable /dev/fuse"; exit 0; }
command -v ntfs-3g >/dev/null && command -v mkntfs >/dev/null ||
    { echo "SKIPPED: ntfs-3g is not installed (scripts/setup.sh test)"; exit 0; }

build=${1:-build-bench}  # the Release build folder to use
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DHN_BUILD_UI=OFF -DHN_BUILD_TESTS=OFF >/dev/null &&
    cmake --build "$build" --target hn_core_bench -j2 >/dev/null || exit 1

work=$(mktemp -d /tmp/hn-bench-drive-XXXXXX)
mounted=
cleanup() {
    [ -n "$mounted" ] && { fusermount -u "$work/mnt" 2>/dev/null || umount "$work/mnt"; }
    rm -rf "$work"
}
trap cleanup EXIT
mkdir "$work/mnt"
truncate -s 64M "$work/ntfs.img"
mkntfs -q -F -f "$work/ntfs.img" >/dev/null 2>&1 && ntfs-3g "$work/ntfs.img" "$work/mnt" || exit 1
mounted=1

HN_BENCH_NTFS=$work/mnt "$build/bench/hn_core_bench" --benchmark_filter='^StatePassNtfs' \
    --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true \
    --benchmark_display_aggregates_only=true --benchmark_format=json >"$work/out.json" || exit 1
python3 - "$work/out.json" <<'PY'
import json, sys
median = {b["run_name"]: b["real_time"] for b in json.load(open(sys.argv[1]))["benchmarks"]
          if b.get("aggregate_name") == "median"}
run, floor = median["StatePassNtfs/1000"], median["StatePassNtfs_floor/1000"]
print(f"StatePassNtfs/1000 {run:.0f} us, floor (one getxattr per folder) {floor:.0f} us, "
      f"ratio {run / floor:.2f}x")
PY
