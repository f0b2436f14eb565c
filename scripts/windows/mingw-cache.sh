# Sourced by the scripts that build a library for MinGW once into the cache.

# Takes the cache lock named $1 (one build at a time; a second caller waits, then finds it done).
# When the install prefix $3 is complete, prints it and ends the calling script. $2 names the
# library in messages.
reuse_or_lock() {
    mkdir -p "$cache"
    exec 9>"$cache/$1.lock"
    flock 9
    if [ -f "$3/.complete" ]; then
        echo "-- $2: reusing $3" >&2
        echo "$3"
        exit 0
    fi
}

# Ends the calling script with an error naming the first of the given tools that is missing.
need_tools() {
    local tool
    for tool in "$@"; do
        if ! command -v "$tool" >/dev/null; then
            echo "error: $tool is missing (scripts/setup.sh test installs it)" >&2
            exit 1
        fi
    done
}
