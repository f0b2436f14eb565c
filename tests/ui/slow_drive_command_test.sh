#!/usr/bin/env bash
# The real program's --list and --reveal-all with one listed folder on a drive that never answers
# (tests/slowfs): that folder is reported after the wait, the local ones are still handled, and the
# program ends although calls to the drive are still in flight.
# Usage: slow_drive_command_test.sh PROGRAM SLOWFS
# Ends with 77 (skipped) without the FUSE drive, /dev/fuse or fusermount3.
set -uo pipefail
program=$1
slowfs=${2:-}
. "$(dirname "$0")/slow_drive_setup.sh"
missing=$(fuse_missing)
if [ -n "$missing" ]; then
    echo "skipped: no $missing"
    exit 77
fi
# As root, in a mount namespace of its own, so that nothing else walks into the hung drive.
if [ -z "${HN_IN_NAMESPACE:-}" ] && [ "$(id -u)" -eq 0 ] &&
    unshare --mount --propagation private true 2>/dev/null; then
    HN_IN_NAMESPACE=1 exec unshare --mount --propagation private "$0" "$@"
fi

sandbox=$(mktemp -d)
fs=
cleanup() {
    [ -n "$fs" ] && kill -9 "$fs" 2>/dev/null && wait "$fs" 2>/dev/null
    timeout 10 fusermount3 -uz "$sandbox/slow" 2>/dev/null
    rm -rf --one-file-system "$sandbox"
}
trap cleanup EXIT
trap 'exit 1' INT TERM
export HOME=$sandbox XDG_CONFIG_HOME=$sandbox/config XDG_DATA_HOME=$sandbox/data
export XDG_RUNTIME_DIR=$sandbox/run QT_QPA_PLATFORM=xcb
unset DISPLAY WAYLAND_DISPLAY
mkdir -m 700 "$XDG_RUNTIME_DIR"
mkdir -p "$sandbox/local/a" "$sandbox/local/b" "$sandbox/back/s" "$sandbox/slow" \
    "$XDG_DATA_HOME/hidenooks"
hide() { python3 -c 'import os, sys; os.setxattr(sys.argv[1], "user.DOSATTRIB", b"0x6")' "$1"; }
hide "$sandbox/local/a" && hide "$sandbox/back/s" || exit 1
printf '%s\r\n%s\r\n' "$sandbox/local/a" one "$sandbox/slow/s" two "$sandbox/local/b" three \
    >"$XDG_DATA_HOME/hidenooks/Hn.mhn"

echo 0 >"$sandbox/delay"
"$slowfs" --backing="$sandbox/back" --control="$sandbox/delay" "$sandbox/slow" \
    2>"$sandbox/slowfs.log" &
fs=$!
for _ in $(seq 50); do
    grep -q " $sandbox/slow .* - fuse" /proc/self/mountinfo && break
    sleep 0.1
done
grep -q " $sandbox/slow .* - fuse" /proc/self/mountinfo ||
    { echo "the slow drive was not mounted: $(cat "$sandbox/slowfs.log")" >&2; exit 1; }
echo 3600000 >"$sandbox/delay.new" && mv "$sandbox/delay.new" "$sandbox/delay"

failures=0
check() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}
# With no password set, neither asks.
out=$(timeout 120 "$program" --list </dev/null)
status=$?
expected=$(printf 'hidden\t%s\tone\nunknown\t%s\ttwo\nvisible\t%s\tthree' "$sandbox/local/a" \
    "$sandbox/slow/s" "$sandbox/local/b")
[ "$status" -eq 1 ] || check "--list ended with $status, not 1"
[ "$out" = "$expected" ] || check "--list printed \"$out\", not \"$expected\""

out=$(timeout 120 "$program" --reveal-all </dev/null)
status=$?
expected=$(printf 'revealed: %s\nfailed: %s: no answer from the drive\nrevealed: %s' \
    "$sandbox/local/a" "$sandbox/slow/s" "$sandbox/local/b")
[ "$status" -eq 1 ] || check "--reveal-all ended with $status, not 1"
[ "$out" = "$expected" ] || check "--reveal-all printed \"$out\", not \"$expected\""
attr=$(python3 -c 'import os, sys
try: print(os.getxattr(sys.argv[1], "user.DOSATTRIB").decode())
except OSError: print("none")' "$sandbox/local/a")
[ "$attr" != 0x6 ] || check "the local folder is still hidden"

[ "$failures" -eq 0 ] || exit 1
echo "ok: the folder on the hung drive reported, the others handled"
