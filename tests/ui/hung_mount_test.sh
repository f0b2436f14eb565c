#!/usr/bin/env bash
# Runs the window tests of hung_mount_test.cpp over a drive of tests/slowfs mounted for them, as
# root in a mount namespace of its own so that nothing else walks into the drive while it hangs.
# Usage: hung_mount_test.sh TEST SLOWFS   Exits 77 (skipped) without FUSE.
set -uo pipefail
test_program=$1 slowfs=${2:-}
. "$(dirname "$0")/slow_drive_setup.sh"
missing=$(fuse_missing)
if [ -n "$missing" ]; then
    echo "skipped: no $missing"
    exit 77
fi
if [ -z "${HN_IN_NAMESPACE:-}" ] && [ "$(id -u)" -eq 0 ] &&
    unshare --mount --propagation private true 2>/dev/null; then
    HN_IN_NAMESPACE=1 exec unshare --mount --propagation private "$0" "$@"
fi
enter_sandbox
mount_drive || exit 1
env -u QT_LINUX_ACCESSIBILITY_ALWAYS_ON HN_SLOW_MOUNT="$sandbox/slow" HN_SLOW_BACKING="$sandbox/back" \
    HN_SLOW_CONTROL="$sandbox/delay" QT_QPA_PLATFORM=offscreen QT_QPA_OFFSCREEN_NO_GLX=1 \
    "$test_program"
