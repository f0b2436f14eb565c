#!/usr/bin/env bash
# The real program with five of its 55 folders on a drive that answers late or never (a FUSE
# mount of tests/slowfs, typed like an NTFS drive so the program probes it too). Twice: with the
# drive answering at once, and with the drive hung from the start. Each time the main window must
# be drawn and answer pings, the local rows must tell their true states over AT-SPI (the hung
# rows "Checking"), hiding a local folder chosen by keyboard must reach the disk and its row, and
# Close must end the process. Between the two, Open Folder on a slow row once the drive hangs:
# the window must answer and Close end the process. Driven by key presses and clicks, on an X
# display without a window manager. Exits 77 (skipped) where FUSE, AT-SPI or the tools are missing.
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

# Open Folder on a row of the slow drive, read while it answered, pressed once it hangs: the row
# waits on the drive, the window answers every ping, and Close ends the process.
open_on_hung_row() {
    local figures centre
    echo "== Open Folder once the drive hangs"
    set_delay 0
    start_program "$program" || { fail "open: no password window" && return; }
    typed nook
    keys Return
    window Hidenooks >/dev/null && states "$sandbox/slow/s1" Invisible --timeout 30 >/dev/null ||
        { fail "open: the slow rows were not read" && stop_program && return; }
    centre=$(close_centre)
    keys Tab Tab Home Down Tab Tab  # the list, its second row, then Open Folder
    set_delay "$hung"
    figures=$("$watch" --key space --ping Hidenooks --after 3 --seconds 6)
    echo "pings after Open Folder: $figures"
    [[ "$figures" =~ ping_max_ms=([0-9]+).*pings=([0-9]+)\ answered=([0-9]+) ]] &&
        [ "${BASH_REMATCH[1]}" -lt 3000 ] && [ "${BASH_REMATCH[2]}" = "${BASH_REMATCH[3]}" ] ||
        fail "open: the main window did not answer every ping within 3 s"
    states "$sandbox/slow/s1" Checking --timeout 10 >/dev/null ||
        fail "open: the row did not wait on the drive"
    [ -n "$centre" ] || { fail "open: no Close button found" && stop_program && return; }
    figures=$("$watch" --click "$centre" --gone "$pid" --seconds 15)
    echo "Close: $figures"
    [[ "$figures" =~ gone_ms=([0-9]+) ]] && [ "${BASH_REMATCH[1]}" -lt 5000 ] ||
        fail "open: the program did not end within 5 s of Close"
    stop_program
}

run "the drive answering at once" true-states
open_on_hung_row
set_delay "$hung"
run "the drive hung" Checking

[ "$failures" -eq 0 ] && echo "the window kept up with a hung drive" && exit 0
exit 1
