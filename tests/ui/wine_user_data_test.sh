#!/usr/bin/env bash
# Where the deployed Windows program keeps a user's list and password, run under Wine on Qt's
# real windows platform on Xvfb and driven by keys, in a fresh prefix copy per case:
# - an older list (beside the program, or in its VirtualStore twin) and an older password in one
#   of the four places older versions wrote to, with other passwords in the places read after it:
#   the program says where the list moved, only the first place's password opens it, the list and
#   the upgraded password land in the user's profile and HKEY_CURRENT_USER, and every old file
#   and value is left as it was; nothing new lands under HKEY_LOCAL_MACHINE;
# - the program folder on a read-only bind mount: the first start, a folder made and listed, and
#   the password asked for on the next start.
# Wine has no VirtualStore and lets every process write to HKEY_LOCAL_MACHINE, so the old places
# are seeded by hand and compared through `reg export` (`reg query` prints some bytes as "?").
# Usage: wine_user_data_test.sh WINE PROGRAM_FOLDER PROBE WORK_FOLDER
# Ends with 77 (skipped) where Xvfb or xdotool is missing.
set -uo pipefail
[ $# -eq 4 ] || { echo "usage: $0 WINE PROGRAM_FOLDER PROBE WORK_FOLDER" >&2; exit 2; }
wine=$1 deployed=$2 probe=$3 workdir=$4
here=$(cd "$(dirname "$0")" && pwd)
run_wine="$here/../../scripts/windows/wine-run.sh"

for tool in Xvfb xdotool iconv; do
    command -v "$tool" >/dev/null || { echo "skipped: no $tool, so the Windows program is not" \
        "run on a display (scripts/setup.sh test installs xvfb and xdotool)"; exit 77; }
done
server="$(dirname "$wine")/wineserver"
for file in "$wine" "$server"; do
    [ -x "$file" ] || { echo "error: no Wine at $file" >&2; exit 1; }
done
for file in "$deployed/hidenooks.exe" "$probe"; do
    [ -f "$file" ] || { echo "error: $file is not built" >&2; exit 1; }
done
mkdir -p "$workdir" || exit 1

sandbox=$(mktemp -d "$workdir/wine-user-data.XXXXXX") || exit 1
sandbox=$(cd "$sandbox" && pwd -P)
xvfb_pid= pid= prefix= mounted=
cleanup() {
    if [ -n "$prefix" ] && [ -d "$prefix" ]; then
        WINEPREFIX="$prefix" timeout 30 "$server" -w 2>/dev/null ||
            WINEPREFIX="$prefix" "$server" -k 2>/dev/null
    fi
    [ -n "$mounted" ] && umount "$mounted" 2>/dev/null
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
    rm -rf "$sandbox"
}
trap cleanup EXIT
trap 'exit 1' INT TERM

# The prefix made once per Wine version for the program tests, copied for every case.
template="$workdir/wine-prefix-xvfb"
version=$("$wine" --version 2>/dev/null)
(
    flock 9
    if [ "$(cat "$template/.hn-xvfb-ready" 2>/dev/null)" != "$version" ]; then
        rm -rf "$template" "$template.boot.log"
        "$run_wine" "$wine" "$template" cmd /c exit >/dev/null 2>&1 &&
            WINEPREFIX="$template" "$server" -w || exit 1
        printf '%s\n' "$version" >"$template/.hn-xvfb-ready"
    fi
) 9>"$template.copy.lock" || {
    echo "error: could not make the Wine prefix $template" >&2
    exit 1
}

Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$sandbox/display" \
    2>"$sandbox/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 300); do
    grep -q '^[0-9][0-9]*$' "$sandbox/display" 2>/dev/null && break
    kill -0 "$xvfb_pid" 2>/dev/null || break
    sleep 0.1
done
if ! grep -q '^[0-9][0-9]*$' "$sandbox/display"; then
    echo "error: Xvfb did not start:" >&2
    cat "$sandbox/xvfb.log" >&2
    exit 1
fi

DISPLAY=":$(cat "$sandbox/display")"
export DISPLAY WINEDEBUG=-all WINEDLLOVERRIDES="mscoree=;mshtml="
unset WAYLAND_DISPLAY
while read -r variable; do unset "$variable"; done < <(compgen -e | grep '^WINEQT_')
export WINEQT_QPA_PLATFORM=windows WINEQT_FORCE_STDERR_LOGGING=1

x() { timeout 10 xdotool "$@" 2>/dev/null; }

failures=0 case_name=
check() {
    echo "FAIL ($case_name): $*" >&2
    failures=$((failures + 1))
}

# Ends the case: what went wrong, the windows shown and what the program printed.
fail() {
    check "$*"
    echo "windows shown:" >&2
    local id
    for id in $(x search --onlyvisible --name .); do
        printf '  %s "%s"\n' "$id" "$(x getwindowname "$id")" >&2
    done
    [ -s "$case_dir/run.log" ] && cat "$case_dir/run.log" >&2
    if [ -n "$pid" ]; then
        WINEPREFIX="$prefix" "$server" -k 2>/dev/null
        wait "$pid" 2>/dev/null
        pid=
    fi
    return 1
}

running() {
    [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null && ! ps -o stat= -p "$pid" | grep -q '^Z'
}

# Waits up to 60 s for a shown window titled exactly $1 and gives it the keyboard; its id in $id.
expect() {
    id=
    local deadline=$((SECONDS + 60))
    while [ -z "$id" ]; do
        running || { fail "the program ended while waiting for \"$1\""; return 1; }
        [ "$SECONDS" -lt "$deadline" ] ||
            { fail "no window titled \"$1\" appeared within 60 s"; return 1; }
        sleep 0.2
        id=$(x search --onlyvisible --name "^$1\$" | head -n 1)
    done
    local title
    title=$(x getwindowname "$id")
    [ "$title" = "$1" ] || { fail "window $id is titled \"$title\", not \"$1\""; return 1; }
    x windowfocus --sync "$id" || { fail "\"$1\" could not be given the keyboard"; return 1; }
}

gone() {
    local deadline=$((SECONDS + 30))
    while x search --onlyvisible --name . | grep -qx "$1"; do
        [ "$SECONDS" -lt "$deadline" ] || { fail "window $1 stayed open"; return 1; }
        sleep 0.2
    done
}

ended() {
    local deadline=$((SECONDS + 30))
    while running; do
        [ "$SECONDS" -lt "$deadline" ] || { fail "the program did not end after Close"; return 1; }
        sleep 0.2
    done
    wait "$pid"
    local status=$?
    pid=
    [ "$status" -eq 0 ] || { fail "the program ended with status $status"; return 1; }
}

start() {
    (cd "$case_dir/work" && exec "$wine" "$program/hidenooks.exe" >>"$case_dir/run.log" 2>&1) &
    pid=$!
}

keys() { x key --delay 80 "$@" || { fail "xdotool could not press $*"; return 1; }; }
typed() { x type --delay 80 "$1" || { fail "xdotool could not type \"$1\""; return 1; }; }

w() { "$wine" "$@" 2>>"$case_dir/wine.log" | tr -d '\r'; }

# A fresh prefix and program copy for a case; sets prefix, program and appdata (Unix paths).
new_case() {
    case_name=$1
    failed_before=$failures
    case_dir="$sandbox/$2"
    prefix="$case_dir/prefix"
    program="$case_dir/program"
    mkdir -p "$case_dir/work" "$program" "$case_dir/before" "$case_dir/after" || return 1
    cp -a "$template" "$prefix" || return 1
    export WINEPREFIX="$prefix"
    cp -a "$deployed/hidenooks.exe" "$deployed"/*.dll "$deployed/platforms" "$deployed/styles" \
        "$probe" "$program/" || return 1
    appdata=$(w winepath -u "$(w cmd /c echo %LOCALAPPDATA%)")
    appdata=${appdata%/}
    [ -d "$appdata" ] || { echo "error: no local application data folder in $prefix" >&2; return 1; }
}

# `reg export` of key $1 as UTF-8 into file $2; false, leaving no file, when the key is absent.
# Wine's reg now and then writes no export of a key that is there, so a failed export is tried
# once more.
export_key() {
    local try
    for try in 1 2; do
        rm -f "$2" "$case_dir/export.reg"
        w reg export "$1" "Z:$(printf '%s' "$case_dir/export.reg" | tr / '\\')" /y >/dev/null &&
            iconv -f UTF-16 -t UTF-8 "$case_dir/export.reg" >"$2" 2>/dev/null && return 0
    done
    rm -f "$2"
    false
}

# Every key in `watched`, exported into folder $1 (numbered in order).
snapshot() {
    local n=0 key
    for key in "${watched[@]}"; do
        n=$((n + 1))
        export_key "$key" "$1/$n.reg"
    done
}

# Every watched key as it was: present with the same content, or still absent.
unchanged() {
    local n=0 key
    for key in "${watched[@]}"; do
        n=$((n + 1))
        if [ -f "$case_dir/before/$n.reg" ]; then
            cmp -s "$case_dir/before/$n.reg" "$case_dir/after/$n.reg" || check "$key changed:
$(diff "$case_dir/before/$n.reg" "$case_dir/after/$n.reg")"
        elif [ -f "$case_dir/after/$n.reg" ]; then
            check "$key was created: $(cat "$case_dir/after/$n.reg")"
        fi
    done
}

# The password the program reads now is a verifier ("$argon2id$..."), in HKEY_CURRENT_USER.
stored_for_user() {
    export_key 'HKCU\Software\Orvane\HNConfig' "$case_dir/user.reg" &&
        grep -q '^"Password"=' "$case_dir/user.reg" ||
        check "no Password under HKEY_CURRENT_USER\\Software\\Orvane\\HNConfig"
    local read
    read=$(w "$program/wine_probe.exe" read-unscrambled HNConfig Password)
    case $read in
        =246172676f6e32696424*) ;;
        *) check "the stored password is not a verifier: $read" ;;
    esac
}

old_machine='SOFTWARE\Orvane\HNConfig'
store='HKCU\Software\Classes\VirtualStore\MACHINE'
places=("$store\\$old_machine" "$store\\SOFTWARE\\WOW6432Node\\Orvane\\HNConfig"
    "HKLM\\$old_machine" 'HKLM\SOFTWARE\WOW6432Node\Orvane\HNConfig')
# Older passwords, and their scrambled forms as older versions stored them.
passwords=(cellar garret closet den)
scrambled=(qwrnrw usxtvy 'q~uuvy' rwt)
list_sources=(beside twin beside twin)
watched=("${places[@]}" 'HKLM\SOFTWARE\Orvane' 'HKLM\SOFTWARE\WOW6432Node\Orvane')
old_list=$'C:\\Old\\nook\r\nkept by an older version\r\n'

for i in "${!places[@]}"; do
    new_case "old password in ${places[$i]}, list ${list_sources[$i]}" "case$i" || {
        check "could not set up the case"
        continue
    }
    # This place's password, and the next ones' in the places read after it.
    for ((j = i; j < ${#places[@]}; j++)); do
        w reg add "${places[$j]}" /v Password /t REG_SZ /d "${scrambled[$j]}" /f >/dev/null ||
            check "could not seed ${places[$j]}"
    done
    if [ "${list_sources[$i]}" = beside ]; then
        old_file="$program/Hn.mhn"
    else
        old_file="$appdata/VirtualStore$program/Hn.mhn"  # Z: is the Unix root
        mkdir -p "$(dirname "$old_file")"
    fi
    printf '%s' "$old_list" >"$old_file"
    snapshot "$case_dir/before"

    start
    # The list moved: a message first, then the password. A later place's password does not open
    # it; this place's does, in any letter case.
    if expect Shadecase && keys Return && gone "$id" && expect "Enter Password"; then
        if [ "$((i + 1))" -lt "${#places[@]}" ]; then
            typed "${passwords[$((i + 1))]}" && keys Return && sleep 3
            if x search --onlyvisible --name '^Hidenooks$' | grep -q .; then
                fail "the password of ${places[$((i + 1))]} opened the program"
            fi
        fi
        expect "Enter Password" && typed "${passwords[$i]^^}" && keys Return &&
            expect Hidenooks && keys Tab space && ended
    fi
    running && fail "the case did not finish"
    WINEPREFIX="$prefix" "$server" -w

    snapshot "$case_dir/after"
    unchanged
    stored_for_user
    cmp -s "$appdata/Hidenooks/Hn.mhn" <(printf '%s' "$old_list") ||
        check "the user's list holds \"$(cat "$appdata/Hidenooks/Hn.mhn" 2>&1)\""
    cmp -s "$old_file" <(printf '%s' "$old_list") || check "the old list $old_file changed"
    [ "$failures" -eq "$failed_before" ] && echo "ok: $case_name"
done

# A program folder no one may write, as Program Files is for a standard user.
new_case "program folder read-only" readonly || check "could not set up the case"
if ! { mount --bind "$program" "$program" && mounted=$program &&
    mount -o remount,bind,ro "$program"; } 2>"$case_dir/mount.log"; then
    echo "-- skipped the read-only program folder: $(cat "$case_dir/mount.log")"
    [ -n "$mounted" ] && umount "$mounted" && mounted=
elif touch "$program/probe" 2>/dev/null; then
    check "the bind mount of $program is writable"
else
    snapshot "$case_dir/before"
    name="Quiet nook"
    comment="made by keys"
    start
    # As wine_program_test.sh: the first start, a password, a folder made, Close; then the password.
    expect Shadecase && keys Return && gone "$id" &&
        expect "Set Passwords" && typed nook && keys Tab && typed NOOK && keys Tab space &&
        expect Shadecase && keys Return && gone "$id" &&
        expect "Set Passwords" && keys Tab space && gone "$id" &&
        expect Hidenooks && keys Tab Tab Tab space &&
        expect "Select Folder" && typed "$name" && keys shift+Tab && typed "$comment" &&
        keys Tab Tab space &&
        expect Shadecase && keys Return && gone "$id" &&
        expect "Select Folder" && keys Tab Tab space && gone "$id" &&
        expect Hidenooks && keys shift+Tab shift+Tab space && ended &&
        start && expect "Enter Password" && typed NoOk && keys Return &&
        expect Hidenooks && keys Tab space && ended
    running && fail "the case did not finish"
    WINEPREFIX="$prefix" "$server" -w

    snapshot "$case_dir/after"
    unchanged
    stored_for_user
    work=$(cd "$case_dir/work" && pwd -P)
    folder="Z:$(printf '%s' "$work" | tr / '\\')\\$name\\"
    listed=$(tr -d '\r' 2>/dev/null <"$appdata/Hidenooks/Hn.mhn")
    [ "$listed" = "$(printf '%s\n%s' "$folder" "$comment")" ] ||
        check "the user's list holds \"$listed\""
    [ -e "$program/Hn.mhn" ] && check "a list appeared beside the program"
    umount "$program" && mounted=
    [ "$failures" -eq "$failed_before" ] && echo "ok: $case_name"
fi

[ "$failures" -eq 0 ] || exit 1
echo "ok: every case"
