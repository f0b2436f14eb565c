#!/usr/bin/env bash
# The main window against a slow drive, timed from outside: the real program (Release, in
# build-bench-slow) under Xvfb without a window manager, with 5 of its 55 folders on a FUSE drive
# (tests/slowfs) that answers every call after 2 s, or never. Each figure is printed beside its
# floor, the same measure with the drive answering at once, from the same run: medians over
# HN_BENCH_ROUNDS rounds (5 by default) with their min-max spread.
#   Return in Enter Password -> main window drawn (first damage)   target <= 500 ms or <= 1.5x floor
#   longest _NET_WM_PING wait from Return to 8 s after that        target <= 300 ms
#   Make Folder Invisible on a local folder: confirming Return -> its row reads "Invisible"
#     (AT-SPI, polled every 10 ms)                                  target <= 500 ms
#   Close while calls to the hung drive are in flight -> process ended   target <= 1000 ms
#   Open Folder on a row read while its drive answered, pressed once it hangs -> longest
#     _NET_WM_PING wait over the next 5 s                           target <= 300 ms
# Needs FUSE (/dev/fuse, fusermount3), root for a private mount namespace (else the mount is
# visible machine-wide while it runs), Xvfb, xdotool and AT-SPI (dbus, at-spi2-core,
# python3-pyatspi). Usage: scripts/bench-slow-drive.sh
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build-bench-slow
program=$build/ui/hidenooks slowfs=$build/tests/slowfs/hn_slowfs
watch=$build/tests/ui/hn_window_watch probe=$build/bench/hn_ui_probe
. "$root/tests/ui/slow_drive_setup.sh"

if [ "${1:-}" != --inside ]; then
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DHN_WINDOWS_BUILD_DIR= \
        >/dev/null || exit 1
    cmake --build "$build" --target hidenooks hn_slowfs hn_window_watch hn_ui_probe -j2 \
        >/dev/null || exit 1
    missing=$(slow_drive_missing)
    command -v xvfb-run >/dev/null || missing="$missing xvfb-run (package xvfb)"
    if [ -n "$missing" ]; then
        echo "cannot run: missing $missing" >&2
        exit 1
    fi
    exec xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" \
        bash -c '. "$1/tests/ui/slow_drive_setup.sh" && enter_session "$0" --inside' "$0" "$root"
fi
enter_sandbox
rounds=${HN_BENCH_ROUNDS:-5}
figures=$sandbox/figures
"$probe" store-password || exit 1  # the password hn_ui_probe types: "bench"
make_folders
mount_drive || exit 1

value() { sed -n "s/.*$1=\([-0-9.]*\).*/\1/p" <<<"$2"; }
note() { echo "$1 $2" >>"$figures"; }

# One start with the drive answering after $1 ms; $2 names its figures. Return, pings, then
# (unless the drive hangs) the command; Close, timed, when $3 is "close".
run() {
    local delay=$1 name=$2 close=${3:-} out centre limit=90
    [ "$delay" = "$hung" ] && limit=30
    set_delay "$delay"
    start_program "$program" || { echo "no password window" >&2 && return 1; }
    typed bench
    out=$("$watch" --key Return --paint Hidenooks --ping "Enter Password" --ping Hidenooks \
        --after 8 --seconds "$limit")
    if [ "$(value paint_ms "$out")" = -1.0 ]; then
        note "$name.paint" none
        [ "$close" = close ] && note "$name.close" none
        stop_program
        return
    fi
    note "$name.paint" "$(value paint_ms "$out")"
    note "$name.ping" "$(value ping_max_ms "$out")"
    centre=$(close_centre)
    if [ "$delay" != "$hung" ]; then
        if ask_to_hide_first_row; then
            out=$(states_limit=100 states "$target" Invisible --key Return --timeout 90)
            note "$name.command" "$(value changed_ms "$out" || true)"
        fi
    fi
    if [ "$close" = close ] && [ -n "$centre" ]; then
        out=$("$watch" --click "$centre" --gone "$pid" --seconds 30)
        note "$name.close" "$(value gone_ms "$out")"
    fi
    stop_program
}

# Open Folder on the second row (on the slow drive), read while the drive answered, pressed by
# keys once the drive hangs; the pings that follow.
run_open() {
    local out
    set_delay 0
    start_program "$program" || { echo "no password window" >&2 && return 1; }
    typed bench
    keys Return
    if ! window Hidenooks >/dev/null || ! states "$sandbox/slow/s1" Invisible --timeout 30 \
        >/dev/null; then
        note open.ping none
        stop_program
        return
    fi
    keys Tab Tab Home Down Tab Tab  # the list, its second row, then Open Folder
    set_delay "$hung"
    out=$("$watch" --key space --ping Hidenooks --after 5 --seconds 10)
    # Counted only when the command was given: its row waits on the drive.
    if states "$sandbox/slow/s1" Checking --timeout 5 >/dev/null; then
        note open.ping "$(value ping_max_ms "$out")"
    else
        note open.ping none
    fi
    stop_program
}

for round in $(seq "$rounds"); do
    echo "round $round of $rounds" >&2
    run 0 floor close
    run 2000 slow
    run "$hung" hung close
    run_open
done

"$python" - "$figures" <<'PY'
import statistics, sys

values = {}
for line in open(sys.argv[1]):
    key, value = line.split()
    values.setdefault(key, []).append(None if value in ("none", "-1.0", "") else float(value))

def summary(key):
    got = [v for v in values.get(key, []) if v is not None]
    if not got:
        return None, "never reached (%d rounds)" % len(values.get(key, []))
    spread = "%.0f-%.0f" % (min(got), max(got))
    missing = len(values[key]) - len(got)
    text = "median %.0f ms (%s%s)" % (statistics.median(got), spread,
                                      ", %d rounds without" % missing if missing else "")
    # A round that never got there counts as the worst one.
    return (statistics.median(got) if not missing else float("inf")), text

def line(title, key, floor_key, target_ms, ratio=None):
    value, text = summary(key)
    floor, floor_text = summary(floor_key)
    met = value is not None and (value <= target_ms or
                                 (ratio is not None and floor and value <= ratio * floor))
    target = "<= %d ms" % target_ms + (" or <= %.1fx floor" % ratio if ratio else "")
    times = (" %.2fx" % (value / floor)) if value not in (None, float("inf")) and floor else ""
    print("%s: %s; floor (drive answering at once) %s;%s target %s %s" %
          (title, text, floor_text, times, target, "met" if met else "MISSED"))

print()
line("Return -> main window drawn, 2-s drive with 5 of 55 folders", "slow.paint", "floor.paint",
     500, 1.5)
line("longest ping wait from Return on, 2-s drive", "slow.ping", "floor.ping", 300)
line("Make Folder Invisible on a local folder, Return -> row reads Invisible (AT-SPI), 2-s drive",
     "slow.command", "floor.command", 500)
line("Close -> process ended, hung drive with calls in flight", "hung.close", "floor.close", 1000)
line("Open Folder on a row whose drive hangs -> longest ping wait over 5 s", "open.ping",
     "floor.ping", 300)
value, text = summary("hung.paint")
print("(hung drive: Return -> main window drawn within 30 s: %s)" % text)
PY
