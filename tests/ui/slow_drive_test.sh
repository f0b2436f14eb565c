#!/usr/bin/env bash
# The real program with five of its 55 folders on a drive that answers late or never (a FUSE
# mount of tests/slowfs, typed like an NTFS drive so the program probes it too). Twice: with the
# drive answering at once, and with the drive hung from the start. Each time the main window must
# be drawn and answer pings, the local rows must tell their true states over AT-SPI (the hung
# rows "Checking"), hiding a local folder chosen by keyboard must reach the disk and its row, and
# Close must end the process. Driven by key presses and one click, on an X display without a
# window manager. Exits 77 (skipped) where FUSE, AT-SPI or the tools are missing.
# Usage: slow_drive_test.sh PROGRAM SLOWFS WATCH   (inside an X display, e.g. under xvfb-run)
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
python=/usr/bin/python3
[ -x "$python" ] || python=python3

if [ "${1:-}" != --inside ]; then
    missing=
    [ -n "${2:-}" ] && [ -x "${2:-}" ] || missing="the FUSE drive (libfuse3-dev at build time)"
    [ -n "${3:-}" ] && [ -x "${3:-}" ] || missing="$missing hn_window_watch (libxdamage-dev, libxtst-dev)"
    [ -c /dev/fuse ] && [ -r /dev/fuse ] && [ -w /dev/fuse ] || missing="$missing /dev/fuse"
    command -v fusermount3 >/dev/null || missing="$missing fusermount3 (package fuse3)"
    command -v dbus-run-session >/dev/null || missing="$missing dbus-run-session (package dbus)"
    [ -x /usr/libexec/at-spi-bus-launcher ] || missing="$missing at-spi-bus-launcher"
    "$python" -c 'import pyatspi' 2>/dev/null || missing="$missing pyatspi (package python3-pyatspi)"
    command -v xdotool >/dev/null || missing="$missing xdotool"
    if [ -n "$missing" ]; then
        echo "SKIP: no slow drive can be mounted and watched here, missing: $missing"
        exit 77
    fi
    # As root, the mount lives in a mount namespace of its own: nothing else on the machine walks
    # into the hung drive.
    if [ "$(id -u)" -eq 0 ] && unshare --mount --propagation private true 2>/dev/null; then
        exec unshare --mount --propagation private dbus-run-session -- "$0" --inside "$@"
    fi
    exec dbus-run-session -- "$0" --inside "$@"
fi
shift
program=$1 slowfs=$2 watch=$3

sandbox=$(mktemp -d)
pid= fs=
hung=3600000
stop_program() {
    [ -n "$pid" ] && kill -9 "$pid" 2>/dev/null
    [ -n "$pid" ] && wait "$pid" 2>/dev/null
    pid=
}
unmount() {
    # A hung drive is let go by ending its server first; the lazy unmount cannot block then.
    [ -n "$fs" ] && kill -9 "$fs" 2>/dev/null && wait "$fs" 2>/dev/null
    fs=
    timeout 10 fusermount3 -uz "$sandbox/slow" 2>/dev/null
}
cleanup() {
    unmount
    stop_program
    unmount
    rm -rf "$sandbox"
}
trap cleanup EXIT
trap 'exit 1' INT TERM

export HOME=$sandbox XDG_CONFIG_HOME=$sandbox/config XDG_DATA_HOME=$sandbox/data
export XDG_RUNTIME_DIR=$sandbox/run QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
unset QT_QPA_PLATFORMTHEME
mkdir -m 700 "$XDG_RUNTIME_DIR"
mkdir -p "$sandbox/local" "$sandbox/back" "$sandbox/slow"
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

window() {
    local id
    for _ in $(seq 150); do
        id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | tail -n 1)
        [ -n "$id" ] && echo "$id" && return 0
        sleep 0.1
    done
    return 1
}
keys() { xdotool key --delay 80 "$@"; }
typed() { xdotool type --delay 60 "$1"; }
# Every read of the window over AT-SPI has a time limit: a frozen window does not answer.
states() { timeout 30 "$python" "$here/row_states.py" "$pid" "$@"; }
set_delay() {
    echo "$1" >"$sandbox/delay.new" && mv "$sandbox/delay.new" "$sandbox/delay"
    sleep 0.1  # the drive reads it every 20 ms
}
word() { "$python" -c 'import os, sys
try: print(os.getxattr(sys.argv[1], "user.DOSATTRIB").decode())
except OSError: print("none")' "$1"; }
mark_hidden() { "$python" -c 'import os, sys; os.setxattr(sys.argv[1], "user.DOSATTRIB", b"0x6")' "$1"; }
mark_visible() { "$python" -c 'import os, sys
try: os.removexattr(sys.argv[1], "user.DOSATTRIB")
except OSError: pass' "$1"; }

# A first start stores the viewer password.
xdotool mousemove 0 0
"$program" >/dev/null 2>&1 &
pid=$!
window Shadecase >/dev/null && keys Return
window "Set Passwords" >/dev/null && typed nook && keys Tab && typed NOOK && keys Tab space
window Shadecase >/dev/null && sleep 0.3 && keys Return
sleep 0.5 && keys Tab space
window Hidenooks >/dev/null || { fail "the first start did not reach the main window" && exit 1; }
stop_program

# 55 folders: 50 local (every third hidden, the last missing), five on the slow drive between
# them (s1 and s4 hidden). Row 1 is local and visible: the command acts on it.
declare -A expected
list=
slow_at=" 2 13 24 35 46 "
local_n=0 slow_n=0
for row in $(seq 55); do
    if [[ "$slow_at" == *" $row "* ]]; then
        slow_n=$((slow_n + 1))
        path=$sandbox/slow/s$slow_n
        mkdir "$sandbox/back/s$slow_n"
        state=Visible
        if [ "$slow_n" = 1 ] || [ "$slow_n" = 4 ]; then
            mark_hidden "$sandbox/back/s$slow_n"
            state=Invisible
        fi
    else
        local_n=$((local_n + 1))
        path=$sandbox/local/f$local_n
        state=Visible
        if [ "$local_n" = 50 ]; then
            state="Folder no longer exists"
        else
            mkdir "$path"
            [ $((local_n % 3)) = 0 ] && mark_hidden "$path" && state=Invisible
        fi
    fi
    expected[$path]=$state
    list+="$path"$'\r\n'"comment $row"$'\r\n'
done
printf '%s' "$list" >"$XDG_DATA_HOME/hidenooks/Hn.mhn"
target=$sandbox/local/f1

echo 0 >"$sandbox/delay"
"$slowfs" --backing="$sandbox/back" --control="$sandbox/delay" --ntfs "$sandbox/slow" \
    2>"$sandbox/slowfs.log" &
fs=$!
for _ in $(seq 50); do grep -q " $sandbox/slow " /proc/self/mountinfo && break; sleep 0.1; done
grep -q " $sandbox/slow .* - fuse.ntfs-slow " /proc/self/mountinfo ||
    { fail "the slow drive was not mounted: $(cat "$sandbox/slowfs.log")" && exit 1; }

# One start of the program against the drive as it is: $1 names the run, $2 what the slow rows
# must tell (their true states, or "Checking").
run() {
    local name=$1 slow_state=$2 figures dump path want got wrong= centre
    echo "== $name"
    mark_visible "$target" && rm -f "$sandbox/local/.hidden"
    xdotool mousemove 0 0
    "$program" >/dev/null 2>&1 &
    pid=$!
    window "Enter Password" >/dev/null || { fail "$name: no password window" && return; }
    typed nook
    figures=$("$watch" --key Return --paint Hidenooks --ping "Enter Password" --ping Hidenooks \
        --after 0 --seconds 40)
    echo "Return to the main window: $figures"
    [[ "$figures" == *"paint_ms=-1"* ]] && fail "$name: the main window was not drawn within 40 s" &&
        return
    figures=$("$watch" --ping Hidenooks --after 4 --seconds 10)
    echo "pings over 4 s: $figures"
    [[ "$figures" =~ ping_max_ms=([0-9]+).*pings=([0-9]+)\ answered=([0-9]+) ]] &&
        [ "${BASH_REMATCH[1]}" -lt 3000 ] && [ "${BASH_REMATCH[2]}" = "${BASH_REMATCH[3]}" ] ||
        fail "$name: the main window did not answer every ping within 3 s"

    # Every row tells its state: the local rows their true ones, the slow rows $slow_state.
    local deadline=$((SECONDS + 40))
    while [ "$SECONDS" -lt "$deadline" ]; do
        dump=$(timeout 20 "$python" "$here/row_states.py" "$pid")
        wrong=
        for path in "${!expected[@]}"; do
            want=${expected[$path]}
            [[ "$path" == "$sandbox/slow/"* ]] && [ "$slow_state" = Checking ] && want=Checking
            got=$(awk -F '\t' -v p="$path" '$1 == p { print $2 }' <<<"$dump")
            [ "$got" = "$want" ] || wrong="$wrong [$path: \"$got\", not \"$want\"]"
        done
        [ -z "$wrong" ] && break
        sleep 1
    done
    [ -z "$wrong" ] && echo "ok: all 55 rows tell their states" || fail "$name: rows:$wrong"

    # The list (Tab Tab from Add Existing Folder), its first row, then Tab to Make Folder
    # Invisible; Return answers Yes.
    centre=$(states --centre Close)
    keys Tab Tab Home Tab Tab Tab Tab space
    window Shadecase >/dev/null || fail "$name: Make Folder Invisible asked nothing"
    states "$target" Invisible --key Return --timeout 30 || fail "$name: the row did not turn Invisible"
    [ "$(word "$target")" = 0x6 ] || fail "$name: $target has user.DOSATTRIB $(word "$target"), not 0x6"

    [ -n "$centre" ] || { fail "$name: no Close button found" && return; }
    figures=$("$watch" --click "$centre" --gone "$pid" --seconds 15)
    echo "Close: $figures"
    [[ "$figures" =~ gone_ms=([0-9]+) ]] && [ "${BASH_REMATCH[1]}" -lt 5000 ] ||
        fail "$name: the program did not end within 5 s of Close"
    stop_program
}

run "the drive answering at once" true-states
set_delay "$hung"
run "the drive hung" Checking

[ "$failures" -eq 0 ] && echo "the window kept up with a hung drive" && exit 0
exit 1
