#!/usr/bin/env bash
# Installs the Debian packages a task needs, skipping those already there.
# Usage: scripts/setup.sh run|pictures|deb|test|test-linux
set -euo pipefail

build_packages=(build-essential cmake ninja-build pkg-config libsodium-dev qt6-base-dev qt6-svg-dev libgl-dev)
linux_test_packages=(libgtest-dev googletest libbenchmark-dev libxdamage-dev libxtst-dev clang-format xvfb xauth
                     xdotool x11-utils desktop-file-utils at-spi2-core python3-pyatspi dbus)
test_packages=("${linux_test_packages[@]}" g++-mingw-w64-x86-64-posix wine64
               ntfs-3g exfat-fuse exfatprogs dpkg-dev autoconf automake libtool librsvg2-bin
               icoutils libxml2-utils wixl zip unzip)
# The Debian package: its build, lintian, and the checks of it installed.
deb_packages=(debhelper dpkg-dev rsync lintian appstream desktop-file-utils man-db xvfb xauth xdotool
              x11-utils libgtk-3-bin dbus-daemon)

case "${1:-}" in
    run) wanted=("${build_packages[@]}") ;;
    pictures) wanted=("${build_packages[@]}" libgtest-dev xvfb xauth) ;;
    deb) wanted=("${build_packages[@]}" "${deb_packages[@]}") ;;
    test) wanted=("${build_packages[@]}" "${test_packages[@]}" "${deb_packages[@]}") ;;
    test-linux) wanted=("${build_packages[@]}" "${linux_test_packages[@]}" "${deb_packages[@]}") ;;
    *) echo "usage: $0 run|pictures|deb|test|test-linux" >&2; exit 2 ;;
esac

missing=()
for package in "${wanted[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$package")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

if ! command -v apt-get >/dev/null; then
    echo "error: missing packages (${missing[*]}) and no apt-get: this needs Debian 12 or a close relative." >&2
    exit 1
fi
sudo=()
if [ "$(id -u)" -ne 0 ]; then
    if ! command -v sudo >/dev/null; then
        echo "error: missing packages (${missing[*]}); run as root or install sudo." >&2
        exit 1
    fi
    sudo=(sudo)
fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
if ! "${sudo[@]}" apt-get update -qq || ! "${sudo[@]}" apt-get install -y -qq "${missing[@]}" >/dev/null; then
    echo "error: apt-get could not install: ${missing[*]}" >&2
    exit 1
fi
