#!/usr/bin/env bash
# Runs a QTest program under Wine on Qt's real windows platform, on an X display of its own
# (Xvfb), in a Wine prefix made on first use, and shows its report (written to a file, as a
# console program's output under Wine is lost).
# Usage: wine_display_qtest.sh WINE PREFIX PROGRAM [ARGS...]
# Ends with 77 (skipped) where Xvfb is missing.
set -uo pipefail
wine=$1
prefix=$2
program=$3
shift 3
command -v Xvfb >/dev/null || {
    echo "skipped: no Xvfb, so the windows are not shown (scripts/setup.sh test installs xvfb)"
    exit 77
}
server="$(dirname "$wine")/wineserver"
work=$(mktemp -d) || exit 1
xvfb_pid=
cleanup() {
    # The prefix's processes hold the display: they end before it does.
    WINEPREFIX="$prefix" timeout 30 "$server" -w 2>/dev/null || WINEPREFIX="$prefix" "$server" -k
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM

Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 300); do
    grep -q '^[0-9][0-9]*$' "$work/display" 2>/dev/null && break
    kill -0 "$xvfb_pid" 2>/dev/null || break
    sleep 0.1
done
grep -q '^[0-9][0-9]*$' "$work/display" || { cat "$work/xvfb.log" >&2; exit 1; }

export DISPLAY=":$(cat "$work/display")" WINEPREFIX="$prefix" WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree=;mshtml=;winemenubuilder.exe=d"
unset WAYLAND_DISPLAY
while read -r variable; do unset "$variable"; done < <(compgen -e | grep '^WINEQT_')
export WINEQT_QPA_PLATFORM=windows
if [ ! -f "$prefix/.hn-ready" ]; then
    rm -rf "$prefix"
    "$wine" wineboot -i >"$work/boot.log" 2>&1 && "$server" -w && touch "$prefix/.hn-ready" ||
        { cat "$work/boot.log" >&2; echo "error: no Wine prefix in $prefix" >&2; exit 1; }
fi

report="$work/report.txt"
"$wine" "$program" -o "Z:$(printf '%s' "$report" | tr / '\\'),txt" "$@"
status=$?
cat "$report" 2>/dev/null
exit "$status"
