#!/usr/bin/env bash
# The real program with five of its 55 folders on a drive that answers late or never (a FUSE
# mount of tests/slowfs, typed like an NTFS drive so the program probes it too). Twice: with the
# drive answering at once, and with the drive hung from the start. Each time the main window must
# be drawn and answer pings, the local rows must tell their true states over AT-SPI (the hung
# rows "Checking"), hiding a local folder chosen by keyboard must reach the disk and its row, and
# Close must end the process. Driven by key presses and one click, on an X display without a
# window manager. Exits 77 (skipped) where FUSE, AT-SPI or the tools are missing.
# Usage: slow_drive_test.sh PROGRAM SLOWFS WATCH   (inside an X display, e.g. under xvfb-run)
set -uo pipefail
program=${1:-} slowfs=${2:-} watch=${3:-}
. "$(dirname "$0")/slow_drive_setup.sh"

if [ "${4:-}" != --inside ]; then
    missing=$(slow_drive_missing)
    if [ -n "$missing" ]; then
        echo "SKIP: no slow drive can be mounted and watched here, missing: $missing"
        exit 77
    fi
    enter_session "$0" "$program" "$slowfs" "$watch" --inside
fi
enter_sandbox
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

first_start "$program" || { fail "the first start did not reach the main window" && exit 1; }

make_folders
mount_drive || { fail "no slow drive" && exit 1; }

# One start of the program against the drive as it is: $1 names the run, $2 what the slow rows
# must tell (their true states, or "Checking").
run() {
    local name=$1 slow_state=$2 figures dump path want got wrong='' centre deadline
    echo "== $name"
    start_program "$program" || { fail "$name: no password window" && return; }
    typed nook
    figures=$("$watch" --key Return --paint Hidenooks --ping "Enter Password" --ping Hidenooks \
        --after 0 --seconds 40)
    echo "Return to the main window: $figures"
    [[ "$figures" == *"paint_ms=-1"* ]] && fail "$name: the main window was not drawn within 40 s" &&
        return
    figures=$("$watch" --ping Hidenooks --after 4 --seconds 10)
    echo "pings over 4 s: $figures"
    [[ "$figures" =~ ping_max_ms=([0-9]+).*pings=([0-9]+)\ answered=([0-9]+) ]] &&
        [ "${BASH_REMATCH[1]}" -lt 3000 ] && [ "${BASH_REMATCH[2]}" = "${BASH_REMATCH[3]}" ] ||
        fail "$name: the main window did not answer every ping within 3 s"

    # Every row tells its state: the local rows their true ones, the slow rows $slow_state.
    deadline=$((SECONDS + 40))
    while [ "$SECONDS" -lt "$deadline" ]; do
        dump=$(states_limit=20 states)
        wrong=
        for path in "${!expected[@]}"; do
            want=${expected[$path]}
            [[ "$path" == "$sandbox/slow/"* ]] && [ "$slow_state" = Checking ] && want=Checking
            got=$(awk -F '\t' -v p="$path" '$1 == p { print $2 }' <<<"$dump")
            [ "$got" = "$want" ] || wrong="$wrong [$path: \"$got\", not \"$want\"]"
        done
        [ -z "$wrong" ] && break
        sleep 1
    done
    [ -z "$wrong" ] && echo "ok: all 55 rows tell their states" || fail "$name: rows:$wrong"

    centre=$(close_centre)
    ask_to_hide_first_row || fail "$name: Make Folder Invisible asked nothing"
    # Return answers Yes.
    states "$target" Invisible --key Return --timeout 30 || fail "$name: the row did not turn Invisible"
    [ "$(word "$target")" = 0x6 ] || fail "$name: $target has user.DOSATTRIB $(word "$target"), not 0x6"

    [ -n "$centre" ] || { fail "$name: no Close button found" && return; }
    figures=$("$watch" --click "$centre" --gone "$pid" --seconds 15)
    echo "Close: $figures"
    [[ "$figures" =~ gone_ms=([0-9]+) ]] && [ "${BASH_REMATCH[1]}" -lt 5000 ] ||
        fail "$name: the program did not end within 5 s of Close (its threads, state and wait:$(
            for task in /proc/"$pid"/task/*; do
                printf ' [%s %s %s]' "$(cat "$task/comm")" "$(awk '{ print $3 }' "$task/stat")" \
                    "$(cat "$task/wchan")"
            done 2>/dev/null))"
    stop_program
}

run "the drive answering at once" true-states
set_delay "$hung"
run "the drive hung" Checking

[ "$failures" -eq 0 ] && echo "the window kept up with a hung drive" && exit 0
exit 1
