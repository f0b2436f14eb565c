#!/usr/bin/env bash
# Packs the Windows program with scripts/package-windows.sh and tests what ships: the executable's
# manifest, version details and icon, and the MSI and the zip under Wine (install, first start,
# upgrade, uninstall). Ends with ctest's summary line.
set -uo pipefail
cd "$(dirname "$0")/../.."
export HN_PACKAGE_BUILD_DIR=${HN_PACKAGE_BUILD_DIR:-build-win-release}

paths="$HN_PACKAGE_BUILD_DIR/packaged"
mkdir -p "$HN_PACKAGE_BUILD_DIR"
if ! scripts/package-windows.sh >"$paths"; then
    echo "error: scripts/package-windows.sh failed" >&2
    exit 1
fi
while read -r file; do
    echo "-- $file: $(stat -c %s "$file") bytes"
done <"$paths"
ctest --test-dir "$HN_PACKAGE_BUILD_DIR/packaging/windows" --verbose
