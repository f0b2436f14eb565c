#!/usr/bin/env bash
# Cross-builds qtbase for 64-bit Windows with MinGW-w64 from Debian's qt6-base source, using the
# host's Qt tools, into a cache outside the clone keyed by version and options. A later run with the
# same key reuses it, and an interrupted build carries on where it stopped. Progress goes to stderr;
# the install prefix is printed on stdout. Needs about 1.2 GB of disk and 30-45 minutes at -j2
# the first time.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=scripts/windows/mingw-cache.sh
. "$here/mingw-cache.sh"

version=6.4.2+dfsg-10
jobs=${HN_JOBS:-2}
cache=${XDG_CACHE_HOME:-$HOME/.cache}/hidenooks
triple=x86_64-w64-mingw32

options=(
    -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=ON
    -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF
    -DFEATURE_sql=OFF -DFEATURE_network=OFF -DFEATURE_dbus=OFF -DINPUT_opengl=no
    -DFEATURE_printsupport=OFF -DFEATURE_concurrent=OFF -DFEATURE_xml=OFF -DFEATURE_vulkan=OFF
    -DFEATURE_tabletevent=OFF -DFEATURE_jpeg=OFF -DFEATURE_zstd=OFF -DFEATURE_glib=OFF
    -DFEATURE_icu=OFF -DFEATURE_qmake=OFF -DFEATURE_pkg_config=OFF
    # The Windows platform plugin needs Qt Gui's DirectWrite font database, built only with direct2d.
    -DFEATURE_direct2d=OFF -DFEATURE_directwrite3=OFF
    -DFEATURE_system_zlib=OFF -DFEATURE_system_pcre2=OFF -DFEATURE_system_harfbuzz=OFF
    -DFEATURE_system_freetype=OFF -DFEATURE_system_png=OFF -DFEATURE_system_doubleconversion=OFF
)
toolchain="set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER $triple-gcc-posix)
set(CMAKE_CXX_COMPILER $triple-g++-posix)
set(CMAKE_RC_COMPILER $triple-windres)
set(CMAKE_FIND_ROOT_PATH /usr/$triple)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
"
compiler=$($triple-g++-posix -dumpfullversion 2>/dev/null || echo none)
key=$(printf '%s\n' "$version" "$compiler" "${options[@]}" "$toolchain" | sha256sum | cut -c1-12)
prefix="$cache/qt-$version-mingw-$key"

reuse_or_lock qt "Qt for MinGW" "$prefix"

need_tools $triple-g++-posix cmake ninja perl /usr/lib/qt6/libexec/moc
host_qt=$(dpkg-query -W -f='${Version}' qt6-base-dev-tools 2>/dev/null || true)
if [ "$host_qt" != "$version" ]; then
    echo "error: the host Qt tools are ${host_qt:-missing}; Qt for MinGW $version needs the same version" >&2
    exit 1
fi

started=$(date +%s)
work="$cache/work"
src=$("$here/debian-source.sh" qt6-base "$version" "$work/src" | tail -n 1)
build="$work/qt-$key"
rm -rf "$prefix"
mkdir -p "$build"
printf '%s' "$toolchain" >"$build/toolchain.cmake"

echo "-- Qt for MinGW: configuring in $build (log: $build/configure.log)" >&2
if ! cmake -S "$src" -B "$build" -G Ninja "${options[@]}" \
        -DCMAKE_TOOLCHAIN_FILE="$build/toolchain.cmake" -DCMAKE_INSTALL_PREFIX="$prefix" \
        -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
        >"$build/configure.log" 2>&1; then
    tail -n 30 "$build/configure.log" >&2
    echo "error: configuring Qt for MinGW failed; see $build/configure.log" >&2
    exit 1
fi
echo "-- Qt for MinGW: building with -j$jobs, 30-45 minutes the first time (log: $build/build.log)" >&2
if ! nice -n 10 cmake --build "$build" -j"$jobs" >"$build/build.log" 2>&1; then
    grep -E -m 20 'error|FAILED' "$build/build.log" >&2 || tail -n 30 "$build/build.log" >&2
    echo "error: building Qt for MinGW failed; see $build/build.log" >&2
    exit 1
fi
if ! cmake --install "$build" >"$build/install.log" 2>&1; then
    tail -n 30 "$build/install.log" >&2
    echo "error: installing Qt for MinGW failed; see $build/install.log" >&2
    exit 1
fi
touch "$prefix/.complete"
rm -rf "$build"
echo "-- Qt for MinGW: built in $(( ($(date +%s) - started) / 60 )) minutes into $prefix" >&2
echo "$prefix"
