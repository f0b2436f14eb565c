#!/usr/bin/env bash
# Builds the Debian package (Release, without tests or benchmarks) with dpkg-buildpackage and
# writes dist/hidenooks_<version>_<arch>.deb. Its path is the last line printed.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh deb

# The package version is the program's own version.
version=$(dpkg-parsechangelog -S Version)
project=$(sed -nE 's/^project\(Hidenooks VERSION ([^ )]+).*/\1/p' CMakeLists.txt)
if [ "$version" != "$project" ]; then
    echo "error: debian/changelog is at version $version but CMakeLists.txt at $project;" \
        "add a changelog entry (dch -v $project) or fix the project version." >&2
    exit 1
fi
arch=$(dpkg-architecture -qDEB_HOST_ARCH)

# dpkg-buildpackage writes beside the source folder and into it, so it builds a copy: the work
# tree and its parent stay as they were. The copy keeps its CMake folder between runs.
work=build-deb
mkdir -p "$work/hidenooks"
rsync -a --delete --filter=':- .gitignore' --exclude=/.git --exclude='/obj-*/' ./ "$work/hidenooks/"
rm -f "$work"/*.deb "$work"/*.ddeb "$work"/*.changes "$work"/*.buildinfo
(cd "$work/hidenooks" && dpkg-buildpackage -b -us -uc -nc -J"$(nproc 2>/dev/null || echo 2)")

deb=hidenooks_${version}_${arch}.deb
mkdir -p dist
cp "$work/$deb" dist/
echo "$PWD/dist/$deb"
