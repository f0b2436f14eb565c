#!/usr/bin/env bash
# Starts the menu entry hidenooks.desktop found in DATA_DIR/applications as a desktop does
# (gtk-launch under a session bus, on the X display in DISPLAY), checks that the program at PROGRAM
# opens its first window, and ends it. PATH is left without the program's folder.
# Usage: launch_entry.sh DATA_DIR PROGRAM
set -uo pipefail
data_dir=$1 program=$2
for tool in gtk-launch dbus-run-session xdotool; do
    command -v "$tool" >/dev/null || { echo "skipped: no $tool"; exit 77; }
done
sandbox=$(mktemp -d)
pid=
cleanup() {
    [ -n "$pid" ] && kill "$pid" 2>/dev/null
    # Whatever the launcher started, found by the mark in its environment.
    unset HN_LAUNCH_MARK
    grep -lzx "HN_LAUNCH_MARK=$sandbox" /proc/[0-9]*/environ 2>/dev/null |
        sed 's|/proc/\([0-9]*\)/environ|\1|' | xargs -r kill 2>/dev/null
    rm -rf "$sandbox"
}
trap cleanup EXIT
export HN_LAUNCH_MARK=$sandbox
export HOME=$sandbox XDG_CONFIG_HOME=$sandbox/config XDG_DATA_HOME=$sandbox/data
# The system's folder too, for GTK's own settings; the entry found first is DATA_DIR's.
export XDG_DATA_DIRS=$data_dir:/usr/share XDG_RUNTIME_DIR=$sandbox/run QT_QPA_PLATFORM=xcb NO_AT_BRIDGE=1
export PATH=/usr/sbin:/sbin:/bin
[ "$(dirname "$program")" = /usr/bin ] && PATH=/usr/bin:$PATH
unset QT_QPA_PLATFORMTHEME
mkdir -m 700 "$XDG_RUNTIME_DIR"

# Into a file: the program started inherits the output and outlives the launcher.
if ! dbus-run-session -- gtk-launch hidenooks >"$sandbox/launch.log" 2>&1; then
    echo "FAIL: gtk-launch could not start the entry: $(cat "$sandbox/launch.log")" >&2
    exit 1
fi
# The first start opens a message titled Shadecase.
for _ in $(seq 150); do
    id=$(xdotool search --onlyvisible --name '^Shadecase$' 2>/dev/null | head -n 1)
    [ -n "$id" ] && break
    sleep 0.1
done
if [ -z "$id" ]; then
    echo "FAIL: no window appeared after gtk-launch: $(cat "$sandbox/launch.log")" >&2
    exit 1
fi
pid=$(xdotool getwindowpid "$id")
running=$(readlink "/proc/$pid/exe")
if [ "$running" != "$(readlink -f "$program")" ]; then
    echo "FAIL: the entry started \"$running\", not $program" >&2
    exit 1
fi
echo "ok: the menu entry started $program"
