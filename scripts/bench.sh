#!/bin/sh
# Builds the core benchmarks (Release) and runs them; then prints each figure against its floor.
# Extra arguments go to the benchmark program (for example --benchmark_filter=Load).
set -eu
cd "$(dirname "$0")/.."
build=build-bench
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DHN_BUILD_UI=OFF -DHN_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" --target hn_core_bench -j2 >/dev/null
out="$build/core_bench.json"
"$build/bench/hn_core_bench" --benchmark_format=console --benchmark_out="$out" \
    --benchmark_out_format=json --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true \
    --benchmark_display_aggregates_only=true "$@"
python3 - "$out" <<'PY'
import json, sys

# Per run name and size: the median and the best of the repetitions, real and CPU time. The best
# is the steadier figure on a busy machine; both are printed.
runs, best = {}, {}
for b in json.load(open(sys.argv[1]))["benchmarks"]:
    if b.get("error_occurred"):
        continue
    times = (b["real_time"], b["cpu_time"], b["time_unit"])
    if b.get("aggregate_name") == "median":
        runs[b["run_name"]] = times
    elif b.get("run_type") == "iteration":
        old = best.get(b["run_name"])
        best[b["run_name"]] = times if old is None else tuple(map(min, old[:2], times[:2])) + times[2:]

# measured: (floor, target ratio)
pairs = {"Load": ("Load_floor", 1.5), "Save": ("Save_floor", 1.5),
         "StatePass": ("StatePass_floor", 0.7), "StatePassTwoCalls": ("StatePass_floor", None)}
print()
def order(name):
    base, _, size = name.partition("/")
    return (list(pairs).index(base) if base in pairs else len(pairs), int(size) if size.isdigit() else 0)

for name, (real, cpu, _) in sorted(runs.items(), key=lambda run: order(run[0])):
    base, _, size = name.partition("/")
    floor, target = pairs.get(base, (None, None))
    if floor is None or f"{floor}/{size}" not in runs:
        continue
    floor_real, floor_cpu, _ = runs[f"{floor}/{size}"]
    ratio = real / floor_real
    best_ratio = best[name][0] / best[f"{floor}/{size}"][0]
    verdict = "" if target is None else f"  target {target}x " + ("met" if ratio <= target else "MISSED")
    print(f"ratio {name:<24} vs {floor:<15} median {ratio:6.2f}x real {cpu / floor_cpu:6.2f}x cpu"
          f"  best {best_ratio:6.2f}x real{verdict}")
for name, (real, _, unit) in runs.items():
    if name.startswith("PasswordCheck"):
        ms = real / {"ns": 1e6, "us": 1e3, "ms": 1, "s": 1e-3}[unit]
        print(f"password check {ms:.0f} ms  target < 1000 ms " + ("met" if ms < 1000 else "MISSED"))
PY
