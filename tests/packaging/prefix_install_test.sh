#!/usr/bin/env bash
# `cmake --install` into a prefix with a space in it: everything lands in place, the menu entry and
# the metadata are valid, the entry starts the program although its folder is not on PATH, and the
# README's uninstall commands take it all away again.
# Runs on an X display. Usage: prefix_install_test.sh BUILD_DIR
set -uo pipefail
build=$1
here=$(dirname "$0")
sandbox=$(mktemp -d)
trap 'rm -rf "$sandbox"' EXIT
prefix="$sandbox/in stall"
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

if ! out=$(cmake --install "$build" --prefix "$prefix" 2>&1); then
    echo "FAIL: cmake --install: $out" >&2
    exit 1
fi
for file in bin/hidenooks share/applications/hidenooks.desktop share/man/man1/hidenooks.1 \
    share/icons/hicolor/scalable/apps/hidenooks.svg share/metainfo/org.hidenooks.hidenooks.metainfo.xml; do
    [ -f "$prefix/$file" ] || fail "$file was not installed"
done
entry=$prefix/share/applications/hidenooks.desktop
exec_line=$(grep '^Exec=' "$entry")
[ "$exec_line" = "Exec=\"$prefix/bin/hidenooks\"" ] || fail "the entry has $exec_line"
out=$(desktop-file-validate "$entry" 2>&1) && [ -z "$out" ] || fail "desktop-file-validate: $out"
out=$(appstreamcli validate --no-net "$prefix/share/metainfo/org.hidenooks.hidenooks.metainfo.xml" 2>&1) ||
    fail "appstreamcli: $out"

"$here/launch_entry.sh" "$prefix/share" "$prefix/bin/hidenooks"
case $? in
    0) ;;
    77) echo "skipped: the entry was not started (no gtk-launch, dbus-run-session or xdotool)" ;;
    *) failures=$((failures + 1)) ;;
esac

# The README's uninstall commands leave no file, and no icon or metadata folder.
xargs -d '\n' rm -f <"$build/install_manifest.txt"
rmdir -p --ignore-fail-on-non-empty "$prefix/share/icons/hicolor/scalable/apps" "$prefix/share/metainfo"
left=$(find "$prefix" -type f -o -path "$prefix/share/icons" -o -path "$prefix/share/metainfo")
[ -z "$left" ] || fail "uninstalling left $left"

[ "$failures" -eq 0 ] && echo "installed under \"$prefix\"" && exit 0
exit 1
