#!/usr/bin/env bash
# Builds the Windows program (Release, stripped, without anything only the tests use) and packs
# it twice: dist/hidenooks-<version>-x64.msi, an installer into Program Files\Hidenooks, and
# dist/hidenooks-<version>-win64.zip, the same folder to run from anywhere. Their paths come last.
# Qt for MinGW and libsodium come from scripts/windows/mingw-qt.sh and scripts/windows/mingw-sodium.sh (built once
# and cached). The build is kept in build-win-release (HN_PACKAGE_BUILD_DIR) for the next run.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

triple=x86_64-w64-mingw32
dir=${HN_PACKAGE_BUILD_DIR:-build-win-release}
werror=OFF
[ "${CI:-}" = true ] && werror=ON
for tool in wixl zip $triple-strip; do
    command -v "$tool" >/dev/null || {
        echo "error: no $tool (scripts/setup.sh test installs it)" >&2
        exit 1
    }
done

# shellcheck source=scripts/windows/mingw-libs.sh
. scripts/windows/mingw-libs.sh

mkdir -p "$dir"
log="$dir/build.log"
echo "-- Windows program, Release, in $dir (log: $log)" >&2
if ! { "$qt/bin/qt-cmake" -S . -B "$dir" -G Ninja \
           -DQT_CHAINLOAD_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
           -DCMAKE_BUILD_TYPE=Release -DHN_STATIC_RUNTIME=OFF -DHN_BUILD_TESTS=OFF \
           -DHN_BUILD_BENCHMARKS=OFF -DHN_WITH_PASSWORD=ON -DCMAKE_PREFIX_PATH="$sodium" \
           -DHN_WERROR="$werror" &&
       cmake --build "$dir" -j2 --target hidenooks hn_deploy_program; } >"$log" 2>&1; then
    grep -E -m 30 'error|FAILED' "$log" >&2 || tail -n 30 "$log" >&2
    echo "error: the Windows program failed to build; see $log" >&2
    exit 1
fi
# The licence texts ship beside the program.
scripts/windows/notices.sh "$dir/ui" "$qt" "$sodium"
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$dir/CMakeCache.txt")
[ -n "$version" ] || { echo "error: no project version in $dir/CMakeCache.txt" >&2; exit 1; }

# The folder holds exactly the files the installer lists, the programs stripped of their symbols.
wxs="$root/packaging/windows/hidenooks.wxs"
work="$dir/package"
name="hidenooks-$version"
rm -rf "$work"
mkdir -p "$work/$name"
mapfile -t files < <(grep -o 'Source="$(var.SourceDir)/[^"]*"' "$wxs" | sed 's|.*SourceDir)/||; s|"$||')
[ ${#files[@]} -gt 0 ] || { echo "error: $wxs lists no files" >&2; exit 1; }
for file in "${files[@]}"; do
    mkdir -p "$work/$name/$(dirname "$file")"
    cp "$dir/ui/$file" "$work/$name/$file"
    case $file in
        *.exe | *.dll) $triple-strip --strip-unneeded "$work/$name/$file" ;;
    esac
done
cp "$dir/ui/hidenooks-resources/hidenooks.ico" "$work/hidenooks.ico"

mkdir -p dist
msi="$root/dist/$name-x64.msi"
zip="$root/dist/$name-win64.zip"
rm -f "$msi" "$zip"
# wixl finds sources relative to the folder it runs in only.
(cd "$work" && wixl -a x64 -D Version="$version" -D SourceDir="$name" -D IconFile=hidenooks.ico \
    -o "$msi" "$wxs") >"$work/wixl.log" 2>&1 || {
    cat "$work/wixl.log" >&2
    echo "error: wixl could not build $msi" >&2
    exit 1
}
(cd "$work" && zip -q -r -X "$zip" "$name")
echo "$msi"
echo "$zip"
