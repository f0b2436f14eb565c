# Sourced by the scripts that build the Windows program, from the top of the clone: sets `qt` and
# `sodium` to the MinGW builds in the cache (built the first time), or ends the caller.
qt=$(scripts/windows/mingw-qt.sh | tail -n 1) && [ -x "$qt/bin/qt-cmake" ] || {
    echo "error: no Qt for MinGW" >&2
    exit 1
}
sodium=$(scripts/windows/mingw-sodium.sh | tail -n 1) && [ -n "$sodium" ] || {
    echo "error: no libsodium for MinGW" >&2
    exit 1
}
