#!/usr/bin/env bash
# Runs the window tests of hung_mount_test.cpp over a drive of tests/slowfs mounted for them, as
# root in a mount namespace of its own so that nothing else walks into the drive while it hangs.
# Usage: hung_mount_test.sh TEST SLOWFS   Exits 77 (skipped) without FUSE.
set -uo pipefail
test_program=$1 slowfs=${2:-}
missing=
[ -n "$slowfs" ] && [ -x "$slowfs" ] || missing="the FUSE drive (libfuse3-dev at build time)"
[ -c /dev/fuse ] && [ -r /dev/fuse ] && [ -w /dev/fuse ] || missing="$missing /dev/fuse"
command -v fusermount3 >/dev/null || missing="$missing fusermount3 (package fuse3)"
if [ -n "$missing" ]; then
    echo "skipped: no $missing"
    exit 77
fi
if [ -z "${HN_IN_NAMESPACE:-}" ] && [ "$(id -u)" -eq 0 ] &&
    unshare --mount --propagation private true 2>/dev/null; then
    HN_IN_NAMESPACE=1 exec unshare --mount --propagation private "$0" "$@"
fi

sandbox=$(mktemp -d)
fs=
cleanup() {
    # A hung drive is let go by ending its server first; the lazy unmount cannot block then.
    [ -n "$fs" ] && kill -9 "$fs" 2>/dev/null && wait "$fs" 2>/dev/null
    timeout 10 fusermount3 -uz "$sandbox/slow" 2>/dev/null
    rm -rf --one-file-system "$sandbox"
}
trap cleanup EXIT
trap 'exit 1' INT TERM
mkdir -p "$sandbox/back" "$sandbox/slow"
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

HN_SLOW_MOUNT=$sandbox/slow HN_SLOW_BACKING=$sandbox/back HN_SLOW_CONTROL=$sandbox/delay \
    QT_QPA_PLATFORM=offscreen QT_QPA_OFFSCREEN_NO_GLX=1 "$test_program"
