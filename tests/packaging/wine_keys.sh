# Drives a Windows program under Wine on an X display by key presses, as a user would; sourced by
# the tests. Needs $wine, $server, $sandbox and DISPLAY. Sets $pid (the running program) and $id
# (the window found last); check() counts failures in $failures.
# shellcheck shell=bash

failures=0
check() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

x() { timeout 10 xdotool "$@" 2>/dev/null; }

shown() {
    local window
    for window in $(x search --onlyvisible --name .); do
        printf '  %s "%s"\n' "$window" "$(x getwindowname "$window")"
    done
}

# Ends the run: what went wrong, the windows on the display and what the program printed.
fail() {
    echo "FAIL: $*" >&2
    echo "windows shown:" >&2
    shown >&2
    for log in "$sandbox"/run*.log; do
        [ -s "$log" ] && { echo "$(basename "$log"):"; cat "$log"; } >&2
    done
    [ -n "$pid" ] && "$server" -k 2>/dev/null
    exit 1
}

# Whether the program started last is still running (an ended one stays a zombie until waited for).
running() {
    [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null && ! ps -o stat= -p "$pid" | grep -q '^Z'
}

# Starts hidenooks.exe from folder $1 (in that folder), its output in run$2.log.
start() {
    (cd "$1" && exec "$wine" "$1/hidenooks.exe" >"$sandbox/run$2.log" 2>&1) &
    pid=$!
}

# Waits up to 60 s for a shown window titled exactly $1, then gives it the keyboard, as a window
# manager would. Leaves its id in $id.
expect() {
    id=
    local deadline=$((SECONDS + 60))
    while [ -z "$id" ]; do
        running || fail "the program ended while waiting for \"$1\""
        [ "$SECONDS" -lt "$deadline" ] || fail "no window titled \"$1\" appeared within 60 s"
        sleep 0.2
        id=$(x search --onlyvisible --name "^$1\$" | head -n 1)
    done
    local title
    title=$(x getwindowname "$id")
    [ "$title" = "$1" ] || fail "window $id is titled \"$title\", not \"$1\""
    x windowfocus --sync "$id" || fail "\"$1\" could not be given the keyboard"
    echo "ok: \"$1\""
}

# Waits up to 30 s until window $1 is no longer shown.
gone() {
    local deadline=$((SECONDS + 30))
    while x search --onlyvisible --name . | grep -qx "$1"; do
        [ "$SECONDS" -lt "$deadline" ] || fail "window $1 \"$(x getwindowname "$1")\" stayed open"
        sleep 0.2
    done
}

# Waits up to 30 s for the program to end by itself, and checks that it ended well.
ended() {
    local deadline=$((SECONDS + 30))
    while running; do
        [ "$SECONDS" -lt "$deadline" ] || fail "the program did not end after Close"
        sleep 0.2
    done
    wait "$pid"
    local status=$?
    [ "$status" -eq 0 ] || fail "the program ended with status $status"
    pid=
}

keys() { x key --delay 80 "$@" || fail "xdotool could not press $*"; }
typed() { x type --delay 80 "$1" || fail "xdotool could not type \"$1\""; }
