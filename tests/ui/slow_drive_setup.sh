# shellcheck shell=bash
# Shared by tests/ui/slow_drive_test.sh and scripts/bench-slow-drive.sh (sourced): a user of its
# own, 55 listed folders of which five lie on a slow FUSE drive, and the keys that drive the
# program. Needs $slowfs (the drive) and $watch (hn_window_watch).
slow_drive_here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# Debian's Python, where python3-pyatspi installs, even when another python3 comes first.
python=/usr/bin/python3
[ -x "$python" ] || python=python3
hung=3600000

# What is missing to mount a slow drive here, or nothing.
fuse_missing() {
    local missing=
    [ -n "${slowfs:-}" ] && [ -x "$slowfs" ] || missing="the FUSE drive (libfuse3-dev at build time)"
    [ -c /dev/fuse ] && [ -r /dev/fuse ] && [ -w /dev/fuse ] || missing="$missing /dev/fuse"
    command -v fusermount3 >/dev/null || missing="$missing fusermount3 (package fuse3)"
    echo "$missing"
}

# What is missing to mount and watch a slow drive here, or nothing.
slow_drive_missing() {
    local missing
    missing=$(fuse_missing)
    [ -n "${watch:-}" ] && [ -x "$watch" ] || missing="$missing hn_window_watch (libxdamage-dev, libxtst-dev)"
    command -v dbus-run-session >/dev/null || missing="$missing dbus-run-session (package dbus)"
    [ -x /usr/libexec/at-spi-bus-launcher ] || missing="$missing at-spi-bus-launcher"
    "$python" -c 'import pyatspi' 2>/dev/null || missing="$missing pyatspi (package python3-pyatspi)"
    command -v xdotool >/dev/null || missing="$missing xdotool"
    echo "$missing"
}

# Runs the rest of the calling script ("$@") on a session bus of its own and, as root, in a mount
# namespace of its own, so that nothing else on the machine walks into a hung drive.
enter_session() {
    if [ "$(id -u)" -eq 0 ] && unshare --mount --propagation private true 2>/dev/null; then
        exec unshare --mount --propagation private dbus-run-session -- "$@"
    fi
    exec dbus-run-session -- "$@"
}

stop_program() {
    [ -n "$pid" ] && kill -9 "$pid" 2>/dev/null
    [ -n "$pid" ] && wait "$pid" 2>/dev/null
    pid=
}
unmount() {
    # A hung drive is let go by ending its server first; the lazy unmount cannot block then.
    [ -n "$fs" ] && kill -9 "$fs" 2>/dev/null && wait "$fs" 2>/dev/null
    fs=
    timeout 10 fusermount3 -uz "$sandbox/slow" 2>/dev/null
}
cleanup() {
    unmount
    stop_program
    unmount
    rm -rf --one-file-system "$sandbox"
}
# A user of its own in a fresh folder, removed with the mount and the program at the end.
enter_sandbox() {
    sandbox=$(mktemp -d)
    pid='' fs=''
    trap cleanup EXIT
    trap 'exit 1' INT TERM
    export HOME=$sandbox XDG_CONFIG_HOME=$sandbox/config XDG_DATA_HOME=$sandbox/data
    export XDG_RUNTIME_DIR=$sandbox/run QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
    unset QT_QPA_PLATFORMTHEME
    mkdir -m 700 "$XDG_RUNTIME_DIR"
    mkdir -p "$sandbox/local" "$sandbox/back" "$sandbox/slow" "$XDG_DATA_HOME/hidenooks"
}

# Waits up to 15 s for a visible window titled $1 and prints its id.
window() {
    local id
    for _ in $(seq 150); do
        id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | tail -n 1)
        [ -n "$id" ] && echo "$id" && return 0
        sleep 0.1
    done
    return 1
}
keys() { xdotool key --delay 80 "$@"; }
typed() { xdotool type --delay 60 "$1"; }
# The rows over AT-SPI (tests/ui/row_states.py), with a time limit: a frozen window does not answer.
states() { timeout "${states_limit:-30}" "$python" "$slow_drive_here/row_states.py" "$pid" "$@"; }
set_delay() {
    echo "$1" >"$sandbox/delay.new" && mv "$sandbox/delay.new" "$sandbox/delay"
    # The drive reads it every 20 ms, and says when it is in force.
    for _ in $(seq 250); do
        [ "$(cat "$sandbox/delay.applied" 2>/dev/null)" = "$1" ] && return 0
        sleep 0.02
    done
    return 1
}
word() {
    "$python" -c 'import os, sys
try: print(os.getxattr(sys.argv[1], "user.DOSATTRIB").decode())
except OSError: print("none")' "$1"
}
mark_hidden() { "$python" -c 'import os, sys; os.setxattr(sys.argv[1], "user.DOSATTRIB", b"0x6")' "$1"; }
mark_visible() {
    "$python" -c 'import os, sys
try: os.removexattr(sys.argv[1], "user.DOSATTRIB")
except OSError: pass' "$1"
}

# 55 folders: 50 local (every third hidden, the last missing), five on the slow drive between
# them (s1 and s4 hidden), listed in the user's list; `expected` holds each one's state. Row 1,
# $target, is local and visible: the command acts on it.
declare -A expected
make_folders() {
    local list= slow_at=" 2 13 24 35 46 " local_n=0 slow_n=0 row path state
    for row in $(seq 55); do
        if [[ "$slow_at" == *" $row "* ]]; then
            slow_n=$((slow_n + 1))
            path=$sandbox/slow/s$slow_n
            mkdir "$sandbox/back/s$slow_n"
            state=Visible
            if [ "$slow_n" = 1 ] || [ "$slow_n" = 4 ]; then
                mark_hidden "$sandbox/back/s$slow_n"
                state=Invisible
            fi
        else
            local_n=$((local_n + 1))
            path=$sandbox/local/f$local_n
            state=Visible
            if [ "$local_n" = 50 ]; then
                state="Folder no longer exists"
            else
                mkdir "$path"
                [ $((local_n % 3)) = 0 ] && mark_hidden "$path" && state=Invisible
            fi
        fi
        expected[$path]=$state
        list+="$path"$'\r\n'"comment $row"$'\r\n'
    done
    printf '%s' "$list" >"$XDG_DATA_HOME/hidenooks/Hn.mhn"
    target=$sandbox/local/f1
}

# Mounts the drive (typed like ntfs-3g's, which the program probes) answering at once.
mount_drive() {
    echo 0 >"$sandbox/delay"
    "$slowfs" --backing="$sandbox/back" --control="$sandbox/delay" --ntfs "$sandbox/slow" \
        2>"$sandbox/slowfs.log" &
    fs=$!
    for _ in $(seq 50); do
        grep -q " $sandbox/slow .* - fuse.ntfs-slow " /proc/self/mountinfo && return 0
        sleep 0.1
    done
    echo "the slow drive was not mounted: $(cat "$sandbox/slowfs.log")" >&2
    return 1
}

# A first start of program $1 that stores the viewer password "nook" and reaches the main window,
# which is then closed.
first_start() {
    xdotool mousemove 0 0
    "$1" >/dev/null 2>&1 &
    pid=$!
    window Shadecase >/dev/null && keys Return
    window "Set Passwords" >/dev/null && typed nook && keys Tab && typed NOOK && keys Tab space
    window Shadecase >/dev/null && sleep 0.3 && keys Return
    sleep 0.5 && keys Tab space
    window Hidenooks >/dev/null
    local reached=$?
    stop_program
    return "$reached"
}

# Starts the program on the password window, with $target visible again.
start_program() {
    mark_visible "$target" && rm -f "$sandbox/local/.hidden"
    xdotool mousemove 0 0
    "$1" >/dev/null 2>&1 &
    pid=$!
    window "Enter Password" >/dev/null
}

# The screen position of the Close button's middle, read over AT-SPI (the first read may start
# the accessibility bus, and miss).
close_centre() {
    local centre
    for _ in $(seq 10); do
        centre=$(states --centre Close) && [ -n "$centre" ] && echo "$centre" && return 0
        sleep 1
    done
    return 1
}

# From the main window as it opens: the list (Tab Tab from Add Existing Folder), Space to choose
# its first row, then Tab to Make Folder Invisible and press it; the program asks.
ask_to_hide_first_row() {
    keys Tab Tab space Tab Tab Tab Tab space
    window Shadecase >/dev/null
}
