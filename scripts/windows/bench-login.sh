#!/usr/bin/env bash
# Times the login from outside, as a user meets it: Return in "Enter Password" to the first drawing
# of the main window, and the longest the main window then leaves a ping unanswered (within 3 s of
# that drawing). The Windows build runs under Wine, beside the Linux build; each on an Xvfb of its
# own without a window manager, as the window tests run, with an empty list. Prints the medians.
# Usage: scripts/windows/bench-login.sh [ROUNDS]   (5)
# Uses the Windows program that scripts/windows/test-program.sh builds (build-win-ui) and a Linux
# build with the windows and the tests (HN_LINUX_BUILD, build-ui), whose targets it brings up to date.
set -uo pipefail
cd "$(dirname "$0")/../.." || exit 1

rounds=${1:-5}
wine=${HN_WINE:-/usr/lib/wine/wine64}
server="$(dirname "$wine")/wineserver"
win=build-win-ui
linux=${HN_LINUX_BUILD:-build-ui}
password=bench  # the one hn_ui_probe store-password stores

for tool in Xvfb xdotool; do
    command -v "$tool" >/dev/null || { echo "error: no $tool (scripts/setup.sh test)" >&2; exit 1; }
done
if [ ! -f "$win/CMakeCache.txt" ] || [ ! -f "$linux/CMakeCache.txt" ]; then
    echo "error: configure $win (scripts/windows/test-program.sh) and $linux first" >&2
    exit 1
fi
if ! { cmake --build "$win" -j2 --target hidenooks hn_deploy_program >/dev/null &&
       cmake --build "$linux" -j2 --target hidenooks hn_window_watch hn_ui_probe >/dev/null; }; then
    echo "error: the programs failed to build" >&2
    exit 1
fi
watch=$linux/tests/ui/hn_window_watch

scratch=$(mktemp -d /tmp/hn-bench-login-XXXXXX)
xvfb_pid=
pid=
cleanup() {
    [ -n "$pid" ] && kill "$pid" 2>/dev/null
    [ -d "$scratch/prefix" ] && WINEPREFIX="$scratch/prefix" "$server" -k 2>/dev/null
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
    rm -rf "$scratch"
}
trap cleanup EXIT
trap 'exit 1' INT TERM

Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$scratch/display" 2>/dev/null &
xvfb_pid=$!
for _ in $(seq 300); do
    grep -q '^[0-9][0-9]*$' "$scratch/display" 2>/dev/null && break
    sleep 0.1
done
DISPLAY=":$(cat "$scratch/display")"
export DISPLAY WINEPREFIX="$scratch/prefix" WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree=;mshtml=" WINEQT_QPA_PLATFORM=windows
export XDG_CONFIG_HOME="$scratch/config" XDG_DATA_HOME="$scratch/data" XDG_RUNTIME_DIR="$scratch/run"
mkdir -m 700 "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_RUNTIME_DIR"

x() { timeout 10 xdotool "$@" 2>/dev/null; }
# Waits for a shown window titled exactly $1 and gives it the keyboard (no window manager does).
expect() {
    local id=
    for _ in $(seq 600); do
        id=$(x search --onlyvisible --name "^$1\$" | head -n 1)
        [ -n "$id" ] && x windowfocus --sync "$id" && return 0
        sleep 0.1
    done
    echo "error: no window \"$1\"" >&2
    exit 1
}
stop() {
    if [ "$1" = wine ]; then
        "$server" -k 2>/dev/null
        "$server" -w 2>/dev/null
        # A killed program leaves its lock; Wine gives the next process the same id.
        rm -f "$WINEPREFIX"/drive_c/users/*/Temp/hidenooks-*.lock
    else
        kill "$pid" 2>/dev/null
    fi
    { wait "$pid"; } 2>/dev/null
    pid=
}
start() {
    if [ "$1" = wine ]; then
        "$wine" "$win/ui/hidenooks.exe" >/dev/null 2>&1 &
    else
        QT_QPA_PLATFORM=xcb "$linux/ui/hidenooks" >/dev/null 2>&1 &
    fi
    pid=$!
}

# The password: on Linux stored directly; under Wine set through the first start, by keys.
"$linux/bench/hn_ui_probe" store-password || exit 1
"$wine" cmd /c exit >/dev/null 2>&1
start wine
expect Shadecase && x key Return
expect "Set Passwords" && x type "$password" && x key Tab && x type "$password" && x key Tab space
expect Shadecase && x key Return
expect "Set Passwords" && x key Tab space
expect Hidenooks
stop wine

for round in $(seq "$rounds"); do
    for side in wine linux; do
        start "$side"
        expect "Enter Password" && x type "$password" && sleep 0.5
        "$watch" --key Return --paint Hidenooks --ping Hidenooks --after 3 --seconds 30 |
            sed "s/^/$side /" >>"$scratch/times"
        stop "$side"
    done
    echo "-- round $round of $rounds" >&2
done

awk '{ for (i = 2; i <= NF; i++) { split($i, kv, "="); v[$1, kv[1], ++n[$1, kv[1]]] = kv[2] } }
     function median(side, key,   c, i, j, t, a) {
         c = n[side, key]
         for (i = 1; i <= c; i++) a[i] = v[side, key, i]
         for (i = 2; i <= c; i++) for (j = i; j > 1 && a[j - 1] > a[j]; j--) { t = a[j]; a[j] = a[j - 1]; a[j - 1] = t }
         return c % 2 ? a[(c + 1) / 2] : (a[c / 2] + a[c / 2 + 1]) / 2
     }
     END {
         printf "login, Return to the main window drawn (median of %d): Wine %.0f ms, Linux %.0f ms\n",
             n["wine", "paint_ms"], median("wine", "paint_ms"), median("linux", "paint_ms")
         printf "longest unanswered ping in the 3 s after (median): Wine %.0f ms, Linux %.0f ms\n",
             median("wine", "ping_max_ms"), median("linux", "ping_max_ms")
     }' "$scratch/times"
