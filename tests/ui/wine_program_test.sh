#!/usr/bin/env bash
# Runs the deployed Windows program under Wine on Qt's real windows platform, on an X display of
# its own (Xvfb, no window manager), and drives it by key presses as a user would: a password on
# the first start, a folder made through Create New Folder, Close; then a second start, which asks
# for that password. Every window must show its exact title. Afterwards the core's Windows calls
# (wine_probe) must find the folder hidden, and the user's list must hold it.
# Usage: wine_program_test.sh WINE PROGRAM_FOLDER PROBE WORK_FOLDER
# Ends with 77 (skipped) where Xvfb or xdotool is missing.
set -uo pipefail
if [ $# -ne 4 ]; then
    echo "usage: $0 WINE PROGRAM_FOLDER PROBE WORK_FOLDER" >&2
    exit 2
fi
wine=$1
deployed=$2
probe=$3
workdir=$4
here=$(cd "$(dirname "$0")" && pwd)
run_wine="$here/../../scripts/windows/wine-run.sh"

for tool in Xvfb xdotool; do
    if ! command -v "$tool" >/dev/null; then
        echo "skipped: no $tool, so the Windows program is not run on a display" \
            "(scripts/setup.sh test installs xvfb and xdotool)"
        exit 77
    fi
done
server="$(dirname "$wine")/wineserver"
for file in "$wine" "$server"; do
    [ -x "$file" ] || { echo "error: no Wine at $file" >&2; exit 1; }
done
for file in "$deployed/hidenooks.exe" "$probe"; do
    [ -f "$file" ] || { echo "error: $file is not built" >&2; exit 1; }
done
mkdir -p "$workdir" || exit 1

sandbox=$(mktemp -d "$workdir/wine-program.XXXXXX") || exit 1
prefix=$sandbox/prefix
program=$sandbox/program
xvfb_pid=
pid=
cleanup() {
    # Only this run's prefix: its own wineserver and the Wine processes it started.
    if [ -d "$prefix" ]; then
        WINEPREFIX="$prefix" timeout 30 "$server" -w 2>/dev/null ||
            WINEPREFIX="$prefix" "$server" -k 2>/dev/null
    fi
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
    rm -rf "$sandbox"
}
trap cleanup EXIT
trap 'exit 1' INT TERM

# A prefix made once per Wine version and copied for every run: the password this run stores
# stays in its copy, and the copy's wineserver is shared with no other test.
template="$workdir/wine-prefix-xvfb"
version=$("$wine" --version 2>/dev/null)
(
    flock 9
    if [ "$(cat "$template/.hn-xvfb-ready" 2>/dev/null)" != "$version" ]; then
        rm -rf "$template" "$template.boot.log"
        "$run_wine" "$wine" "$template" cmd /c exit >/dev/null 2>&1 &&
            WINEPREFIX="$template" "$server" -w || exit 1
        printf '%s\n' "$version" >"$template/.hn-xvfb-ready"
    fi
    cp -a "$template" "$prefix"
) 9>"$template.copy.lock" || {
    echo "error: could not make or copy the Wine prefix $template" >&2
    exit 1
}

# The program runs from a copy, with the probe beside it on the same DLLs.
mkdir "$program" "$sandbox/work"
if ! cp -a "$deployed/hidenooks.exe" "$deployed"/*.dll "$deployed/platforms" "$deployed/styles" \
    "$probe" "$program/"; then
    echo "error: could not copy the program into $program" >&2
    exit 1
fi
# The new folder's parent is the folder the program starts in.
work=$(cd "$sandbox/work" && pwd -P)
winwork="Z:$(printf '%s' "$work" | tr / '\\')"

# Xvfb picks a free display itself and names it once it accepts clients.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$sandbox/display" \
    2>"$sandbox/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 300); do
    grep -q '^[0-9][0-9]*$' "$sandbox/display" 2>/dev/null && break
    kill -0 "$xvfb_pid" 2>/dev/null || break
    sleep 0.1
done
if ! grep -q '^[0-9][0-9]*$' "$sandbox/display"; then
    echo "error: Xvfb did not start:" >&2
    cat "$sandbox/xvfb.log" >&2
    exit 1
fi

DISPLAY=":$(cat "$sandbox/display")"
export DISPLAY WINEPREFIX="$prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree=;mshtml="
unset WAYLAND_DISPLAY
while read -r variable; do unset "$variable"; done < <(compgen -e | grep '^WINEQT_')
# Wine hands WINEQT_* to the program as QT_*: the real platform, and Qt's warnings on stderr.
export WINEQT_QPA_PLATFORM=windows WINEQT_FORCE_STDERR_LOGGING=1

x() { timeout 10 xdotool "$@" 2>/dev/null; }

shown() {
    local id
    for id in $(x search --onlyvisible --name .); do
        printf '  %s "%s"\n' "$id" "$(x getwindowname "$id")"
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
    [ -n "$pid" ] && WINEPREFIX="$prefix" "$server" -k 2>/dev/null
    exit 1
}

# Whether the program started last is still running (an ended one stays a zombie until waited for).
running() {
    [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null && ! ps -o stat= -p "$pid" | grep -q '^Z'
}

# Waits up to 60 s for a shown window titled exactly $1, then gives it the keyboard, as a window
# manager would (Wine's windows do not take it themselves without one). Leaves its id in $id.
expect() {
    id=
    local deadline=$((SECONDS + 60))
    while [ -z "$id" ]; do
        running || fail "the program ended while waiting for \"$1\""
        [ "$SECONDS" -lt "$deadline" ] || fail "no window titled \"$1\" appeared within 60 s"
        sleep 0.2
        id=$(x search --onlyvisible --name "^$1\$" | head -n 1)
    done
    # xdotool's search ignores letter case; the title must match exactly.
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

start() {
    (cd "$work" && exec "$wine" "$program/hidenooks.exe" >"$sandbox/run$1.log" 2>&1) &
    pid=$!
}

keys() { x key --delay 80 "$@" || fail "xdotool could not press $*"; }
typed() { x type --delay 80 "$1" || fail "xdotool could not type \"$1\""; }

name="Quiet nook"
comment="made by keys"

# First start: the message, Set Passwords, "Password set", then the main window.
start 1
expect Shadecase && keys Return && gone "$id"
expect "Set Passwords"
typed nook && keys Tab && typed NOOK && keys Tab space
expect Shadecase && keys Return && gone "$id"
expect "Set Passwords" && keys Tab space && gone "$id"
# Create New Folder is three Tabs on (Make Folder Visible is disabled, the list is on the way).
expect Hidenooks && keys Tab Tab Tab space
# The name field has the keyboard; Comments is one back. Create is one on from the name.
expect "Select Folder" && typed "$name" && keys shift+Tab && typed "$comment" && keys Tab Tab space
expect Shadecase && keys Return && gone "$id"
# Close is two on from the name field.
expect "Select Folder" && keys Tab Tab space && gone "$id"
# Back on Create New Folder; Close is two back (past the list).
expect Hidenooks && keys shift+Tab shift+Tab space
ended

# A later start asks for the password, in any letter case.
start 2
expect "Enter Password" && typed NoOk && keys Return
# Close is one on from Add Existing Folder, which has the keyboard.
expect Hidenooks && keys Tab space
ended

failures=0
check() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

folder="$winwork\\$name\\"
[ -d "$work/$name" ] || check "no folder $work/$name"
word=$("$wine" "$program/wine_probe.exe" get "$folder" 2>"$sandbox/probe.log" | tr -d '\r')
case $word in
    '' | *[!0-9]*) check "wine_probe gave \"$word\" for $folder: $(cat "$sandbox/probe.log")" ;;
    4294967295) check "GetFileAttributesA finds no $folder" ;;
    *)
        [ $((word & 16)) -ne 0 ] || check "$folder has the word $word, without Directory (16)"
        [ $((word & 2)) -ne 0 ] || check "$folder has the word $word, without Hidden (2)"
        [ $((word & 4)) -ne 0 ] || check "$folder has the word $word, without System (4)"
        ;;
esac
appdata=$("$wine" winepath -u "$("$wine" cmd /c echo %LOCALAPPDATA% | tr -d '\r')" | tr -d '\r')
listed=$(tr -d '\r' <"${appdata%/}/Hidenooks/Hn.mhn" 2>/dev/null)
expected=$(printf '%s\n%s' "$folder" "$comment")
[ "$listed" = "$expected" ] ||
    check "the user's Hn.mhn holds \"$listed\", not \"$expected\""

[ "$failures" -eq 0 ] || exit 1
echo "ok: $folder made by keys has the word $word and is listed"
