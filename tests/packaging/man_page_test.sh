#!/usr/bin/env bash
# The manual page renders without warnings, and lists each option that --help gives, with the same
# words, both in OPTIONS and in the synopsis.
# Usage: man_page_test.sh PROGRAM PAGE
set -uo pipefail
program=$1 page=$2
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

export LC_ALL=C.UTF-8 MANWIDTH=80
warnings=$(man --warnings -E UTF-8 -l "$page" 2>&1 >/dev/null)
[ -z "$warnings" ] || fail "man warns about $page: $warnings"
text=$(man -E UTF-8 -l "$page" 2>/dev/null | sed 's/.\x08//g')
[ -n "$text" ] || fail "man renders nothing from $page"

# One line per option: "-h, --help|Displays this help."
from_help() {
    "$program" --help | sed -nE 's/^ +(-[^ ].*[^ ]) {2,}([^ ].*)$/\1|\2/p'
}
# The same from OPTIONS: the option lines are indented by 7, their text by 14.
from_page() {
    awk '/^[A-Z]/ { section = $0; next }
         section == "OPTIONS" && /^       -/ { if (item) print item; sub(/^ +/, ""); item = $0 "|"; sep = ""; next }
         section == "OPTIONS" && item && /^              [^ ]/ { sub(/^ +/, ""); item = item sep $0; sep = " "; next }
         item { print item; item = "" }
         END { if (item) print item }' <<<"$text"
}
help_options=$(from_help)
page_options=$(from_page)
[ -n "$help_options" ] || fail "no options read from $program --help"
if [ "$help_options" != "$page_options" ]; then
    fail "the options differ:"
    diff <(echo "$help_options") <(echo "$page_options") | sed 's/^</  --help:/; s/^>/  page:  /' >&2
fi
synopsis=$(sed -n '/^SYNOPSIS/,/^[A-Z]/p' <<<"$text")
while IFS='|' read -r names _; do
    for name in ${names//,/ }; do
        grep -q -- "$name\\b" <<<"$synopsis" || fail "the synopsis does not show $name"
    done
done <<<"$help_options"

[ "$failures" -eq 0 ] && echo "$(wc -l <<<"$help_options") options, as --help gives them" && exit 0
exit 1
