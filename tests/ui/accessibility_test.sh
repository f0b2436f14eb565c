#!/usr/bin/env bash
# Runs the real program on an X display and reads its windows over AT-SPI, as a screen reader
# does: the roles and names of the windows, buttons and drive list, and the names of the items
# in Select Folder's folder list (the name alone, whatever its level; a name that is not UTF-8
# escaped), and the message Open Folder gives when no file manager can be started; then what Open
# Folder hands a file manager for a name that is not UTF-8. Driven by key presses. Exits 77
# (skipped) where AT-SPI is missing.
# Usage: accessibility_test.sh PROGRAM   (inside an X display, e.g. under xvfb-run)
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# Debian's Python, where python3-pyatspi installs, even when another python3 comes first.
python=/usr/bin/python3
[ -x "$python" ] || python=python3

if [ "${1:-}" != --session ]; then
    missing=
    command -v dbus-run-session >/dev/null || missing="dbus-run-session (package dbus)"
    [ -x /usr/libexec/at-spi-bus-launcher ] || missing="$missing at-spi-bus-launcher (package at-spi2-core)"
    "$python" -c 'import pyatspi' 2>/dev/null || missing="$missing pyatspi (package python3-pyatspi)"
    command -v xdotool >/dev/null || missing="$missing xdotool"
    if [ -n "$missing" ]; then
        echo "SKIP: AT-SPI cannot be read here, missing: $missing"
        exit 77
    fi
    exec dbus-run-session -- "$0" --session "$@"
fi
shift

sandbox=$(mktemp -d)
cp "$1" "$sandbox/hidenooks"
program=$sandbox/hidenooks
pid=
cleanup() {
    [ -n "$pid" ] && kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
    rm -rf "$sandbox"
}
trap cleanup EXIT
export HOME=$sandbox XDG_CONFIG_HOME=$sandbox/config XDG_DATA_HOME=$sandbox/data
export XDG_RUNTIME_DIR=$sandbox/run QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
unset QT_QPA_PLATFORMTHEME
mkdir -m 700 "$XDG_RUNTIME_DIR"
# Select Folder opens on the current folder: two folders a level below it, one not UTF-8.
mkdir -p "$sandbox/top/alpha" "$sandbox/top/beta" "$sandbox/top/$(printf 'nook\xff')"
cd "$sandbox/top" || exit 1
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

window() {
    local id
    for _ in $(seq 100); do
        id=$(xdotool search --onlyvisible --name "^$1" 2>/dev/null | tail -n 1)
        [ -n "$id" ] && echo "$id" && return 0
        sleep 0.1
    done
    return 1
}
keys() { xdotool key --delay 60 "$@"; }
typed() { xdotool type --delay 60 "$1"; }
tree() { "$python" "$here/atspi_tree.py" "$pid" 2>/dev/null; }

# Waits until the tree has every line given (each as "role: name", indentation ignored), then
# prints the tree; fails with the tree when one is still missing after 15 s.
expect_tree() {
    local dump line missing
    for _ in $(seq 30); do
        dump=$(tree | sed 's/^ *//')
        missing=
        for line in "$@"; do
            grep -qxF -- "$line" <<<"$dump" || missing="$missing [$line]"
        done
        [ -z "$missing" ] && echo "ok:$(printf ' [%s]' "$@")" && return 0
        sleep 0.5
    done
    fail "missing from the accessibility tree:$missing"
    tree >&2
    return 1
}

xdotool mousemove 0 0
"$program" &
pid=$!
window Shadecase >/dev/null && keys Return
window "Set Passwords" >/dev/null && typed nook && keys Tab && typed NOOK && keys Tab space
window Shadecase >/dev/null && sleep 0.3 && keys Return
sleep 0.5 && keys Tab space
window Hidenooks >/dev/null || fail "the main window did not open"
expect_tree "frame: Hidenooks" "push button: Add Existing Folder" "table: Current Hidenooks"
tree | sed 's/^ *//' | grep -qx "filler: Hidenooks" && fail "the main window reads as a filler"

keys Tab Tab Tab space
window "Select Folder" >/dev/null || fail "Select Folder did not open"
expect_tree "dialog: Select Folder" "push button: Create" "push button: New folder" \
    "combo box: Drive" "list: Folder" "list item: top" "list item: alpha" "list item: beta" \
    'list item: nook\xFF'
# Every item of the folder list is a name alone: no indenting spaces, no path.
items=$(tree | sed -n 's/^ *list item: //p')
grep -q '^ ' <<<"$items" && fail "a folder list item starts with spaces: $(grep '^ ' <<<"$items")"
[ "$(grep -c 'push button: Create$' <<<"$(tree)")" -eq 1 ] || fail "two buttons read \"Create\""
# The indent is told in words: the subfolders are one level below the folder shown.
level_of() { tree | sed -n "s/^ *description of $1: Level //p" | head -n 1; }
top=$(level_of top)
[ -n "$top" ] && [ "$(level_of alpha)" = $((top + 1)) ] && [ "$(level_of beta)" = $((top + 1)) ] ||
    fail "the folder list does not tell each item's level (top: ${top:-none}, alpha: $(level_of alpha))"
echo "ok: levels told (top $top, its subfolders $((top + 1)))"

# Close Select Folder, then the program (two Shift+Tabs back from Create New Folder).
keys Tab Tab space
sleep 0.5 && keys shift+Tab shift+Tab space
for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$pid" 2>/dev/null && fail "the program did not end" && kill "$pid"
wait "$pid" 2>/dev/null
pid=

# A later start: the password window is a dialog. With a listed folder and no file manager to
# start (no desktop named, no xdg-open), Open Folder says so in a message naming the folder.
printf '%s\r\n\r\n' "$sandbox/top/alpha" >"$XDG_DATA_HOME/hidenooks/Hn.mhn"
mkdir "$sandbox/nothing"
xdotool mousemove 0 0
env -u XDG_CURRENT_DESKTOP -u DESKTOP_SESSION -u KDE_FULL_SESSION -u GNOME_DESKTOP_SESSION_ID \
    PATH="$sandbox/nothing" "$program" &
pid=$!
window "Enter Password" >/dev/null || fail "the password window did not open"
expect_tree "dialog: Enter Password" "password text: Enter Password" "push button: OK"
typed nook && keys Return
window Hidenooks >/dev/null || fail "the main window did not open again"
# Close, the list (Space chooses its first row), Create New Folder, Open Folder.
sleep 0.5 && keys Tab Tab space Tab Tab space
window Shadecase >/dev/null || fail "no message when no file manager could be started"
expect_tree "alert: Shadecase" \
    "label: No file manager could be started to show the folder below.\n\n$sandbox/top/alpha"

kill "$pid" 2>/dev/null
wait "$pid" 2>/dev/null

# A third start, with a file manager that records what it is given: Open Folder on a folder whose
# name is not UTF-8 hands over its exact bytes, percent-encoded.
printf '%s\r\n\r\n' "$sandbox/top/$(printf 'nook\xff')" >"$XDG_DATA_HOME/hidenooks/Hn.mhn"
mkdir "$sandbox/bin"
printf '#!/bin/sh\nprintf "%%s\\n" "$1" >"%s/opened"\n' "$sandbox" >"$sandbox/bin/xdg-open"
chmod +x "$sandbox/bin/xdg-open"
xdotool mousemove 0 0
env -u XDG_CURRENT_DESKTOP -u DESKTOP_SESSION -u KDE_FULL_SESSION -u GNOME_DESKTOP_SESSION_ID \
    PATH="$sandbox/bin" "$program" &
pid=$!
window "Enter Password" >/dev/null && typed nook && keys Return
window Hidenooks >/dev/null || fail "the main window did not open a third time"
expect_tree 'table cell: '"$sandbox"'/top/nook\xFF'
sleep 0.5 && keys Tab Tab space Tab Tab space
for _ in $(seq 50); do [ -s "$sandbox/opened" ] && break; sleep 0.1; done
opened=$(cat "$sandbox/opened" 2>/dev/null)
[ "$opened" = "file://$sandbox/top/nook%FF" ] || fail "Open Folder handed over \"$opened\""
[ "$opened" = "file://$sandbox/top/nook%FF" ] && echo "ok: Open Folder handed over $opened"

[ "$failures" -eq 0 ] && echo "accessibility tree as expected" && exit 0
exit 1
