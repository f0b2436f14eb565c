#!/usr/bin/env bash
# The AppStream metadata is valid without warnings, and it, the package's changelog and the
# program all name the project's version.
# Usage: metadata_test.sh VERSION PROGRAM METAINFO CHANGELOG
set -uo pipefail
version=$1 program=$2 metainfo=$3 changelog=$4
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

if out=$(appstreamcli validate --no-net "$metainfo" 2>&1); then
    grep -qE '^[EWI]:' <<<"$out" && fail "appstreamcli reports: $out"
else
    fail "appstreamcli rejects $metainfo: $out"
fi
release=$(sed -nE 's/.*<release version="([^"]+)".*/\1/p' "$metainfo" | head -n 1)
[ "$release" = "$version" ] || fail "the newest release in $metainfo is \"$release\", not $version"
package=$(dpkg-parsechangelog -l "$changelog" -S Version)
[ "$package" = "$version" ] || fail "debian/changelog is at \"$package\", not $version"
shown=$("$program" --version)
[ "$shown" = "hidenooks $version" ] || fail "--version prints \"$shown\""

[ "$failures" -eq 0 ] && echo "all at $version" && exit 0
exit 1
