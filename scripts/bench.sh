#!/bin/sh
# Builds the benchmarks (Release) and runs them; then prints each figure against its floor.
# Usage: scripts/bench.sh [core|ui|all] [benchmark arguments]   (core when not given)
# Extra arguments go to the benchmark program (for example --benchmark_filter=Load).
set -eu
cd "$(dirname "$0")/.."
what=core
case "${1:-}" in
    core | ui | all) what=$1 && shift ;;
esac

# The windows: rebuild, start-up and memory in process, then the real program timed from outside
# under Xvfb: its start against a window that draws one label, and its login against a
# password-only program.
ui_benchmarks() {
    ui_build=build-bench-ui
    cmake -S . -B "$ui_build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DHN_BUILD_TESTS=OFF \
        -DHN_WINDOWS_BUILD_DIR= >/dev/null
    cmake --build "$ui_build" --target hn_ui_bench hn_ui_probe hn_first_paint hidenooks -j2 >/dev/null
    "$ui_build/bench/hn_ui_bench" "$@"

    # A user of its own; the runtime folder in memory, as a desktop session's is.
    home=$(mktemp -d)
    run=$(mktemp -d -p /dev/shm 2>/dev/null || mktemp -d)
    trap 'rm -rf "$home" "$run"' EXIT
    mkdir -p "$home/config" "$home/data"
    chmod 700 "$run"
    export XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" XDG_RUNTIME_DIR="$run"
    "$ui_build/bench/hn_ui_probe" store-password
    rounds=${HN_BENCH_ROUNDS:-30}
    xvfb() { QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1280x1024x24" "$@"; }
    figures=$(xvfb "$ui_build/bench/hn_first_paint" "$rounds" "Enter Password" "$ui_build/ui/hidenooks" \
        Probe "$ui_build/bench/hn_ui_probe --stay label")
    report "startup from outside (exec to first painted window, Xvfb)" \
        'hidenooks "Enter Password"' "one-label window" 1.15 "$figures"

    # Return in the password window to the main window drawn, over 100,000 folders (one in 100 of
    # them real, half of those hidden), beside a password-only program that runs the same check.
    mkdir -m 700 -p "$XDG_DATA_HOME/hidenooks"
    "$ui_build/bench/hn_ui_probe" write-list "$XDG_DATA_HOME/hidenooks/Hn.mhn" 100000 "$home/folders"
    chmod 600 "$XDG_DATA_HOME/hidenooks/Hn.mhn"
    figures=$(xvfb "$ui_build/bench/hn_first_paint" --login bench Hidenooks \
        "${HN_BENCH_LOGIN_ROUNDS:-40}" "Enter Password" "$ui_build/ui/hidenooks" \
        "Enter Password" "$ui_build/bench/hn_ui_probe --stay peer")
    report "login from outside (Return to the main window drawn, 100,000 folders, Xvfb)" \
        "hidenooks" "password-only window, same check" 1.2 "$figures"
}

# Prints one line of hn_first_paint's figures: medians, their ratio against the target, and the
# spread (lowest, quartiles, highest) of each side.
report() {
    echo "$5" | awk -v what="$1" -v a_name="$2" -v b_name="$3" -v target="$4" '{
        for (i = 2; i <= NF; i++) { split($i, kv, "="); f[kv[1]] = kv[2] }
        printf "%s: %s %.1f ms, floor %s %.1f ms: %.2fx  target %.2fx %s\n", what, a_name, f["a"], b_name, f["b"], f["ratio"], target, (f["ratio"] <= target ? "met" : "MISSED")
        printf "  spread over %d rounds (min / q1 / q3 / max, ms): %s %.1f / %.1f / %.1f / %.1f; floor %.1f / %.1f / %.1f / %.1f\n", f["rounds"], a_name, f["a_min"], f["a_q1"], f["a_q3"], f["a_max"], f["b_min"], f["b_q1"], f["b_q3"], f["b_max"]
    }'
}

if [ "$what" = ui ]; then
    ui_benchmarks "$@"
    exit 0
fi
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
runs, best, counted = {}, {}, {}
for b in json.load(open(sys.argv[1]))["benchmarks"]:
    if b.get("error_occurred"):
        continue
    times = (b["real_time"], b["cpu_time"], b["time_unit"])
    # a threaded run is timed by the clock, a hide by its own
    name = b["run_name"].replace("/real_time", "").replace("/manual_time", "")
    if b.get("aggregate_name") == "median":
        runs[name] = times
        if "ratio" in b:
            counted[name] = b
    elif b.get("run_type") == "iteration":
        old = best.get(name)
        best[name] = times if old is None else tuple(map(min, old[:2], times[:2])) + times[2:]

# measured: (floor, target ratio)
pairs = {"Load": ("Load_floor", 1.5), "Save": ("Save_floor", 1.5),
         "StatePass": ("StatePass_floor", 0.7), "StatePassTwoCalls": ("StatePass_floor", None),
         "StatePassThreaded": ("StatePass_floor", 0.7)}
print()
def order(name, known):
    base, _, size = name.partition("/")
    return (list(known).index(base) if base in known else len(known), int(size) if size.isdigit() else 0)

for name, (real, cpu, _) in sorted(runs.items(), key=lambda run: order(run[0], pairs)):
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
# Benchmarks that time their floor within each iteration and report it in counters: the floor.
# Their ratio is the median of each repetition's own, so it need not be the medians' quotient.
floors = {"Hide": "read + append + fsync + setxattr", "HideDeep": "the same hide 1 level deep",
          "ForgetRecent": "reading the xbel and 10,000 thumbnails once"}
for name, b in sorted(counted.items(), key=lambda run: order(run[0], floors)):
    floor, ratio, target = floors.get(name.partition("/")[0], "floor"), b["ratio"], b["target"]
    print(f"ratio {name:<24} median {b['real_time']:.0f} {b['time_unit']}, {floor} "
          f"{b['floor_us']:.0f} us: {ratio:.2f}x  target {target:g}x "
          + ("met" if ratio <= target else "MISSED"))
for name, (real, _, unit) in runs.items():
    if name.startswith("PasswordCheck"):
        ms = real / {"ns": 1e6, "us": 1e3, "ms": 1, "s": 1e-3}[unit]
        print(f"password check {ms:.0f} ms  target < 1000 ms " + ("met" if ms < 1000 else "MISSED"))
PY

if [ "$what" = all ]; then
    ui_benchmarks "$@"
fi
