#!/bin/sh
# Runs a QTest program under Wine (wine-run.sh) and shows its report: the report is written to a
# file, as a console program's output under Wine is lost.
#   wine-qtest.sh WINE PREFIX PROGRAM [ARGS...]
set -u
wine=$1
prefix=$2
program=$3
shift 3
report=$(mktemp "${TMPDIR:-/tmp}/qtest.XXXXXX")
"$(dirname "$0")/wine-run.sh" "$wine" "$prefix" "$program" \
    -o "Z:$(printf '%s' "$report" | tr / '\\'),txt" "$@"
status=$?
cat "$report"
rm -f "$report"
exit "$status"
