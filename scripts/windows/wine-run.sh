#!/bin/sh
# Runs a Windows program under Wine in a private prefix, quietly:
#   wine-run.sh WINE PREFIX PROGRAM [ARGS...]
# The prefix is made on first use; concurrent first uses wait for one another.
set -u
wine=$1
prefix=$2
shift 2

export WINEPREFIX="$prefix"
export WINEDEBUG=-all
# No Mono or Gecko install prompts: the programs need neither.
export WINEDLLOVERRIDES="mscoree=;mshtml="
unset DISPLAY WAYLAND_DISPLAY

if [ ! -f "$prefix/.hn-ready" ]; then
    mkdir -p "$(dirname "$prefix")"
    (
        flock 9
        if [ ! -f "$prefix/.hn-ready" ]; then
            log="$prefix.boot.log"
            if ! "$wine" wineboot -i >"$log" 2>&1; then
                echo "wine-run.sh: could not initialise the Wine prefix $prefix (see $log)" >&2
                exit 1
            fi
            touch "$prefix/.hn-ready"
        fi
    ) 9>"$prefix.lock" || exit 1
fi

exec "$wine" "$@"
