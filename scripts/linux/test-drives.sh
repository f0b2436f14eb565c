#!/usr/bin/env bash
# Runs the core's folder tests on a real drive: a small NTFS image mounted with ntfs-3g, or an
# exFAT image on a loop device mounted with exfat-fuse. On NTFS the words left behind are then
# read from the unmounted image with ntfsinfo.
# Usage: scripts/linux/test-drives.sh ntfs|exfat BUILD_DIR
# Exits 77 (skipped) with the reason when root, FUSE, loop devices or the tools are missing.
set -uo pipefail
kind=${1:-}
build=${2:-}
case "$kind" in ntfs | exfat) ;; *) echo "usage: $0 ntfs|exfat BUILD_DIR" >&2; exit 2 ;; esac

skip() { echo "SKIPPED: $*"; exit 77; }
[ "$(id -u)" -eq 0 ] || skip "mounting an image needs root"
[ -c /dev/fuse ] && [ -w /dev/fuse ] || skip "no usable /dev/fuse"
tools=(ntfs-3g mkntfs ntfsinfo)
[ "$kind" = exfat ] && tools=(mkfs.exfat mount.exfat-fuse losetup)
for tool in "${tools[@]}" fusermount; do
    command -v "$tool" >/dev/null || skip "$tool is not installed (scripts/setup.sh test)"
done
for test in folder_ops_test drive_posix_test; do
    [ -x "$build/tests/$test" ] || { echo "error: $build/tests/$test is not built" >&2; exit 1; }
done

work=$(mktemp -d /tmp/hn-drive-XXXXXX)
image=$work/drive.img
mnt=$work/mnt
loop=
mounted=
cleanup() {
    [ -n "$mounted" ] && { fusermount -u "$mnt" 2>/dev/null || umount "$mnt" 2>/dev/null; }
    [ -n "$loop" ] && losetup -d "$loop" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
mkdir "$mnt"
truncate -s 32M "$image"

if [ "$kind" = ntfs ]; then
    mkntfs -q -F -f "$image" >/dev/null 2>&1 || { echo "error: mkntfs failed" >&2; exit 1; }
    ntfs-3g "$image" "$mnt" || skip "ntfs-3g could not mount the image"
else
    mkfs.exfat "$image" >/dev/null || { echo "error: mkfs.exfat failed" >&2; exit 1; }
    loop=$(losetup -f --show "$image" 2>/dev/null) || skip "no free loop device"
    mount.exfat-fuse "$loop" "$mnt" || skip "exfat-fuse could not mount $loop"
fi
mounted=1

status=0
export HN_TEST_ROOT=$mnt HN_TEST_DRIVE=$kind
suite=NtfsDrive
[ "$kind" = exfat ] && suite=ExfatDrive
echo "== folder_ops_test on $kind"
"$build/tests/folder_ops_test" --gtest_brief=1 || status=1
echo "== drive_posix_test on $kind"
"$build/tests/drive_posix_test" --gtest_brief=1 \
    --gtest_filter="$suite.*-NtfsDrive.LeavesFoldersForTheDiskCheck" || status=1

if [ "$kind" = ntfs ]; then
    # Folders for the on-disk check, made by the program's own calls.
    HN_TEST_KEEP=1 "$build/tests/drive_posix_test" --gtest_brief=1 \
        --gtest_filter='NtfsDrive.LeavesFoldersForTheDiskCheck' || status=1
    fusermount -u "$mnt" || umount "$mnt" || { echo "error: cannot unmount" >&2; exit 1; }
    mounted=
    # Folder, the attribute text ntfsinfo must print for it, and whether a DOSATTRIB stream may stay.
    while read -r folder expected; do
        info=$(ntfsinfo -F "$folder" -v "$image" 2>&1)
        line=$(grep -m1 'File attributes' <<<"$info" | tr -s ' \t' ' ' | sed 's/^ //; s/ $//')
        if [ "$line" = "File attributes: $expected" ]; then
            echo "ok: $folder: $line"
        else
            echo "FAILED: $folder: '$line', expected 'File attributes: $expected'"
            status=1
        fi
        if grep -q 'DOSATTRIB' <<<"$info"; then
            echo "FAILED: $folder still has a DOSATTRIB stream"
            status=1
        fi
    done <<'LIST'
/Kept/Made ARCHIVE (0x00000020)
/Kept/Made/Hidden HIDDEN SYSTEM (0x00000006)
/Kept/Shown (0x00000000)
/Kept/Stale HIDDEN SYSTEM (0x00000006)
LIST
fi
exit "$status"
