#!/usr/bin/env bash
# The deployed Windows program's --list and --reveal-all under Wine, with no display, the password
# piped in: every state listed; a wrong password changes nothing (status 3); a running window
# refuses them (status 4); every folder revealed but one on a read-only mount (status 1). The
# folders' words are set and read back through the core's Windows calls (wine_probe). --help,
# --version and a wrong option print on the caller's console too.
# Usage: wine_folder_command_test.sh WINE PROGRAM_FOLDER PROBE WORK_FOLDER
# Ends with 77 (skipped) where Xvfb is missing.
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
server="$(dirname "$wine")/wineserver"
for file in "$wine" "$server"; do
    [ -x "$file" ] || { echo "error: no Wine at $file" >&2; exit 1; }
done
if ! command -v Xvfb >/dev/null; then
    echo "skipped: no Xvfb, for the window beside which both must refuse" \
        "(scripts/setup.sh test installs xvfb)"
    exit 77
fi
for file in "$deployed/hidenooks.exe" "$probe"; do
    [ -f "$file" ] || { echo "error: $file is not built" >&2; exit 1; }
done
mkdir -p "$workdir" || exit 1
sandbox=$(mktemp -d "$workdir/wine-command.XXXXXX") || exit 1
prefix=$sandbox/prefix
program=$sandbox/program
window=
xvfb=
cleanup() {
    [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null
    if [ -d "$prefix" ]; then
        WINEPREFIX="$prefix" timeout 30 "$server" -w 2>/dev/null ||
            WINEPREFIX="$prefix" "$server" -k 2>/dev/null
    fi
    rm -rf "$sandbox"
}
trap cleanup EXIT
trap 'exit 1' INT TERM

mkdir "$program" || exit 1
if ! cp -a "$deployed/hidenooks.exe" "$deployed"/*.dll "$deployed/platforms" "$probe" \
    "$program/"; then
    echo "error: could not copy the program into $program" >&2
    exit 1
fi
run() { "$run_wine" "$wine" "$prefix" "$@"; }
# Ends the prefix's wineserver, so that the next run starts one of its own.
settle() { WINEPREFIX="$prefix" timeout 60 "$server" -w 2>/dev/null; }
win() { printf 'Z:%s' "$1" | tr / '\\'; }
word() { run "$program/wine_probe.exe" get "$(win "$1")" | tr -d '\r'; }

failures=0
check() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

work=$(mkdir -p "$sandbox/work" && cd "$sandbox/work" && pwd -P)
mkdir -p "$work/a/hidden" "$work/open/visible" "$work/fixed/stuck"
hidden=$(win "$work/a/hidden")
visible=$(win "$work/open/visible")
gone=$(win "$work/gone")
stuck=$(win "$work/fixed/stuck")
# The password "Secret", in the older recoverable form the program still admits.
setup=$(run "$program/wine_probe.exe" set "$hidden" 6 set "$stuck" 6 \
    write-scrambled HNConfig Password "$(printf Secret | od -An -tx1 | tr -d ' \n')" | tr -d '\r')
[ "$setup" = "$(printf 'ok\nok\nok')" ] || { echo "error: wine_probe gave: $setup" >&2; exit 1; }
appdata=$(run winepath -u "$(run cmd /c echo %LOCALAPPDATA% | tr -d '\r')" | tr -d '\r')
mkdir -p "${appdata%/}/Hidenooks"
printf '%s\r\n%s\r\n' "$hidden" "kept out of sight" "$visible" "" "$gone" "gone" "$stuck" "stuck" \
    >"${appdata%/}/Hidenooks/Hn.mhn"
disk() { for path in a/hidden open/visible gone fixed/stuck; do word "$work/$path"; done; }
before=$(disk)

# A windows program has no console of its own: these reach the caller's all the same.
out=$(run "$program/hidenooks.exe" --version </dev/null 2>"$sandbox/err")
status=$?
[ "$status" -eq 0 ] && [[ "$out" == "hidenooks "[0-9]* ]] ||
    check "--version ended with $status and printed \"$out\""
out=$(run "$program/hidenooks.exe" --help </dev/null 2>"$sandbox/err")
[[ "$out" == *"before you uninstall, run \`hidenooks --reveal-all\`"* ]] ||
    check "--help printed \"$out\""
out=$(run "$program/hidenooks.exe" --bogus </dev/null 2>"$sandbox/err")
status=$?
[ "$status" -eq 2 ] && grep -q "Unknown option 'bogus'" "$sandbox/err" ||
    check "--bogus ended with $status and said \"$(cat "$sandbox/err")\""

out=$(printf 'sECRET\n' | run "$program/hidenooks.exe" --list 2>"$sandbox/err")
status=$?
expected=$(printf 'hidden\t%s\t%s\nvisible\t%s\t\nmissing\t%s\tgone\nhidden\t%s\tstuck' \
    "$hidden" "kept out of sight" "$visible" "$gone" "$stuck")
[ "$status" -eq 0 ] || check "--list ended with $status: $(cat "$sandbox/err")"
[ "$out" = "$expected" ] || check "--list printed \"$out\", not \"$expected\""

for input in wrong ''; do
    out=$({ [ -z "$input" ] || printf '%s\n' "$input"; } |
        run "$program/hidenooks.exe" --reveal-all 2>"$sandbox/err")
    status=$?
    [ "$status" -eq 3 ] || check "a wrong password ended with $status, not 3"
    [ -z "$out" ] || check "a wrong password printed \"$out\""
    grep -q "nothing was read out or changed" "$sandbox/err" ||
        check "a wrong password said \"$(cat "$sandbox/err")\""
    [ "$(disk)" = "$before" ] || check "a wrong password changed the words to $(disk)"
done

# A window running for the same list, on a display of its own: its lock file appears in the
# temporary folder.
temp=$(run winepath -u "$(run cmd /c echo %TEMP% | tr -d '\r')" | tr -d '\r')
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$sandbox/display" \
    2>"$sandbox/xvfb.log" &
xvfb=$!
for _ in $(seq 300); do
    grep -q '^[0-9][0-9]*$' "$sandbox/display" 2>/dev/null && break
    kill -0 "$xvfb" 2>/dev/null || break
    sleep 0.1
done
DISPLAY=":$(cat "$sandbox/display")" WINEPREFIX="$prefix" WINEDEBUG=-all \
    "$wine" "$program/hidenooks.exe" >"$sandbox/window.log" 2>&1 &
window=$!
for _ in $(seq 600); do
    compgen -G "${temp%/}/hidenooks-*.lock" >/dev/null && break
    kill -0 "$window" 2>/dev/null || break
    sleep 0.1
done
if compgen -G "${temp%/}/hidenooks-*.lock" >/dev/null; then
    out=$(printf 'Secret\n' | run "$program/hidenooks.exe" --reveal-all 2>"$sandbox/err")
    status=$?
    [ "$status" -eq 4 ] || check "beside the window --reveal-all ended with $status, not 4"
    grep -q "Close its window first" "$sandbox/err" ||
        check "beside the window: $(cat "$sandbox/err")"
    [ "$(disk)" = "$before" ] || check "beside the window the words changed to $(disk)"
else
    check "the window program took no lock: $(cat "$sandbox/window.log")"
fi
# Ends the window with the prefix's wineserver, so that the next run starts a server of its own.
WINEPREFIX="$prefix" "$server" -k 2>/dev/null
wait "$window" 2>/dev/null
window=
kill "$xvfb" 2>/dev/null
wait "$xvfb" 2>/dev/null
xvfb=

# The last folder's parent is mounted read-only, in a mount namespace of the run's own, where its
# wineserver runs too; that needs root.
if [ "$(id -u)" -eq 0 ] && unshare -m true 2>/dev/null; then
    # shellcheck disable=SC2016 # the inner shell expands them
    out=$(printf 'secret\n' | unshare -m sh -c \
        'mount --bind "$1" "$1" && mount -o remount,bind,ro "$1" && shift && exec "$@"' sh \
        "$work/fixed" "$run_wine" "$wine" "$prefix" "$program/hidenooks.exe" --reveal-all \
        2>"$sandbox/err")
    status=$?
    settle
    [ "$status" -eq 1 ] || check "--reveal-all ended with $status, not 1: $(cat "$sandbox/err")"
    expected=$(printf 'revealed: %s\nrevealed: %s\nnot found: %s\nfailed: %s: ' "$hidden" \
        "$visible" "$gone" "$stuck")
    case $out in
        "$expected"?*) ;;
        *) check "--reveal-all printed \"$out\", not \"$expected...\"" ;;
    esac
    [ $(($(word "$work/fixed/stuck") & 2)) -ne 0 ] || check "the read-only folder lost its Hidden"
else
    echo "-- no root or no mount namespace: every folder is revealed, none on a read-only mount"
    out=$(printf 'secret\n' | run "$program/hidenooks.exe" --reveal-all 2>"$sandbox/err")
    status=$?
    [ "$status" -eq 0 ] || check "--reveal-all ended with $status: $(cat "$sandbox/err")"
    [ "$(printf '%s\n' "$out" | grep -c '^revealed: ')" -eq 3 ] || check "--reveal-all: $out"
fi
for path in a/hidden open/visible; do
    [ $(($(word "$work/$path") & 6)) -eq 0 ] || check "$path is still hidden: $(word "$work/$path")"
done

[ "$failures" -eq 0 ] || exit 1
echo "ok: --list and --reveal-all under Wine"
