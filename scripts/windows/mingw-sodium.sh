#!/usr/bin/env bash
# Cross-builds libsodium for 64-bit Windows with MinGW-w64 from Debian's source, as a static
# library, into a cache outside the clone keyed by version and options. A later run with the same
# key reuses it. Prints the install prefix (with lib/pkgconfig/libsodium.pc) on the last line.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=scripts/windows/mingw-cache.sh
. "$here/mingw-cache.sh"

version=1.0.18-1+deb12u1
jobs=${HN_JOBS:-2}
cache=${XDG_CACHE_HOME:-$HOME/.cache}/hidenooks
triple=x86_64-w64-mingw32
# -mxsave: configure finds _xgetbv() only where it links, and without it libsodium never sees
# AVX, so Argon2 runs its SSE code (a password check took about 15% longer). Only the CPU-feature
# check uses it.
options=(--host=$triple --disable-shared --enable-static --disable-dependency-tracking
         CC=$triple-gcc-posix "CFLAGS=-O2 -mxsave")

compiler=$($triple-gcc-posix -dumpfullversion 2>/dev/null || echo none)
key=$(printf '%s\n' "$version" "$compiler" "${options[@]}" | sha256sum | cut -c1-12)
prefix="$cache/libsodium-$version-mingw-$key"

reuse_or_lock libsodium "libsodium for MinGW" "$prefix"
need_tools $triple-gcc-posix make autoreconf libtoolize

work="$cache/work"
src=$("$here/debian-source.sh" libsodium "$version" "$work/src" | tail -n 1)
build="$work/libsodium-$key"
rm -rf "$build" "$prefix"
mkdir -p "$build"
log="$build/build.log"
echo "-- libsodium for MinGW: building (log: $log)" >&2
# Debian's source carries no generated configure script.
if ! (cd "$build" && { [ -x "$src/configure" ] || (cd "$src" && autoreconf -fi); } &&
        "$src/configure" "${options[@]}" --prefix="$prefix" &&
        nice -n 10 make -j"$jobs" && make install) >"$log" 2>&1; then
    tail -n 30 "$log" >&2
    echo "error: building libsodium for MinGW failed; see $log" >&2
    exit 1
fi
touch "$prefix/.complete"
rm -rf "$build"
echo "-- libsodium for MinGW: installed in $prefix" >&2
echo "$prefix"
