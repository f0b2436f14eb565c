#!/usr/bin/env bash
# Runs the real program on an X display with no window manager (xvfb-run) and drives it with key
# presses sent to the X server, as a user at the keyboard would. Checks that every window gives
# the X server its exact title, and that each window takes the keyboard itself when it appears
# (no key is sent to a chosen window: the pointer is parked where no window is).
# Usage: titles_test.sh PROGRAM [HOME]
# With HOME (an empty folder), an installed program is run where it is, as a user whose home that
# is, and the list and password it saved are left there.
set -uo pipefail
keep=
if [ $# -ge 2 ]; then
    sandbox=$2 keep=1
    program=$1
else
    sandbox=$(mktemp -d)
    # A copy of its own, so that nothing is written beside the built program.
    cp "$1" "$sandbox/hidenooks"
    program=$sandbox/hidenooks
fi
pid=
cleanup() {
    [ -n "$pid" ] && kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
    [ -n "$keep" ] || rm -rf "$sandbox"
}
trap cleanup EXIT
export HOME=$sandbox XDG_CONFIG_HOME=$sandbox/config XDG_DATA_HOME=$sandbox/data
export XDG_RUNTIME_DIR=$sandbox/run QT_QPA_PLATFORM=xcb
unset QT_QPA_PLATFORMTHEME
mkdir -m 700 "$XDG_RUNTIME_DIR"
mkdir -p "$sandbox/Picked"
failures=0

fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

# The id of the visible window whose WM_NAME or _NET_WM_NAME starts with $1, waiting up to 10 s.
window() {
    local id
    for _ in $(seq 100); do
        id=$(xdotool search --onlyvisible --name "^$1" 2>/dev/null | tail -n 1)
        [ -n "$id" ] && echo "$id" && return 0
        sleep 0.1
    done
    return 1
}

# A property of a window as text, without its type.
property() { xprop -id "$1" "$2" 2>/dev/null | sed -n 's/^[^=]*= "\(.*\)"$/\1/p'; }

# Waits for the window titled $1, checks both its titles, and leaves its id in $id.
expect() {
    id=$(window "$1") || {
        fail "no window titled \"$1\" appeared"
        return 1
    }
    local name
    for name in _NET_WM_NAME WM_NAME; do
        local shown
        shown=$(property "$id" "$name")
        [ "$shown" = "$1" ] || fail "$name of \"$1\" is \"$shown\""
    done
    # The window takes the keyboard itself: nothing here gives it the focus.
    for _ in $(seq 100); do
        [ "$(xdotool getwindowfocus 2>/dev/null)" = "$id" ] && break
        sleep 0.1
    done
    [ "$(xdotool getwindowfocus 2>/dev/null)" = "$id" ] || fail "\"$1\" did not take the keyboard"
    sleep 0.2
    echo "ok: \"$1\""
}

# Waits until window $1 is gone.
gone() {
    for _ in $(seq 100); do
        xdotool getwindowname "$1" >/dev/null 2>&1 || return 0
        xwininfo -id "$1" 2>/dev/null | grep -q IsUnMapped && return 0
        sleep 0.1
    done
    fail "window $1 stayed open"
}

# Waits for the program to end by itself.
ended() {
    for _ in $(seq 100); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    kill -0 "$pid" 2>/dev/null && fail "the program did not end"
    kill "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    pid=
}

keys() { xdotool key --delay 60 "$@"; }
typed() { xdotool type --delay 60 "$1"; }

# The pointer goes to a corner before each start (run the server with -noreset, or it puts the
# pointer back in the middle whenever its last client leaves), so that no key reaches a window
# just by lying under the pointer.
park() { xdotool mousemove 0 0; }

# First start: the message, then Set Passwords, then the main window.
park
"$program" &
pid=$!
expect Shadecase && keys Return && gone "$id"
expect "Set Passwords"
typed nook && keys Tab && typed NOOK && keys Tab space
expect Shadecase && keys Return && gone "$id"
keys Tab space
expect Hidenooks
# Create New Folder is three Tabs on (Make Folder Visible is disabled): the list is on the way.
keys Tab Tab Tab space
expect "Select Folder" && keys Tab Tab space && gone "$id"
# Back to Add Existing Folder: the folder picker, a confirmation, then the comments window.
keys shift+Tab shift+Tab shift+Tab space
expect "Please select a folder:" && typed "$sandbox/Picked" && keys Return
expect Shadecase && keys Return
expect "Enter Folder Comments" && typed "by keys" && keys Tab space && gone "$id"
# Close, one Tab after Add Existing Folder, ends the program.
keys Tab space
ended

grep -qs "by keys" "$sandbox/Hn.mhn" "$XDG_DATA_HOME/hidenooks/Hn.mhn" ||
    fail "the folder added by keys is not in the list file"

# A later start: the password window takes the keyboard at once.
park
"$program" &
pid=$!
expect "Enter Password"
typed nook && keys Return
expect Hidenooks
kill "$pid" && wait "$pid" 2>/dev/null
pid=

# Cancel pressed while the password is still being checked ends the program at once, without
# waiting for the answer or opening the main window.
park
"$program" &
pid=$!
expect "Enter Password"
typed nook && xdotool key --delay 10 Return Tab Tab space
for _ in $(seq 100); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
done
if kill -0 "$pid" 2>/dev/null; then
    fail "Cancel during the password check did not end the program"
else
    wait "$pid"
    status=$?
    [ "$status" -eq 0 ] && echo "ok: Cancel during the check" ||
        fail "Cancel during the password check ended with status $status"
    pid=
fi

[ "$failures" -eq 0 ] && echo "all titles exact" && exit 0
exit 1
