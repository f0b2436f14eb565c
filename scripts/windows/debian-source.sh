#!/usr/bin/env bash
# Fetches and unpacks a Debian source package with an apt setup of its own, so the user's apt
# configuration (which may have no deb-src entry) is left untouched.
# Usage: scripts/windows/debian-source.sh PACKAGE VERSION DEST_DIR
# Leaves the unpacked tree in DEST_DIR/PACKAGE-VERSION and prints its path; progress goes to stderr.
set -euo pipefail

package=$1 version=$2 dest=$3
cache=${XDG_CACHE_HOME:-$HOME/.cache}/hidenooks/apt
mirror=${HN_DEBIAN_MIRROR:-http://deb.debian.org/debian}
suite=${HN_DEBIAN_SUITE:-bookworm}
keyring=/usr/share/keyrings/debian-archive-keyring.gpg

for tool in apt-get dpkg-source; do
    if ! command -v "$tool" >/dev/null; then
        echo "error: $tool is missing (scripts/setup.sh test installs dpkg-dev)" >&2
        exit 1
    fi
done

mkdir -p "$cache/lists/partial" "$cache/archives/partial" "$cache/parts" "$dest"
signed=""
[ -r "$keyring" ] && signed="[signed-by=$keyring] "
printf 'deb-src %s%s %s main\n' "$signed" "$mirror" "$suite" >"$cache/sources.list"

apt_options=(
    -o "Dir::Etc::SourceList=$cache/sources.list"
    -o "Dir::Etc::SourceParts=$cache/parts"
    -o "Dir::State::Lists=$cache/lists"
    -o "Dir::Cache=$cache"
    -o "Dir::Cache::archives=$cache/archives"
    -o "Debug::NoLocking=1"
    -o "APT::Sandbox::User=$(id -un)"
)

exec 8>"$cache/lock"
flock 8
tree="$dest/$package-$version"
if [ ! -f "$tree/.unpacked" ]; then
    echo "-- Fetching the Debian source of $package $version" >&2
    # An index fetched earlier is reused; a package missing from it gets one fresh update.
    work="$dest/download"
    rm -rf "$work" "$tree"
    mkdir -p "$work"
    fetch() { (cd "$work" >/dev/null && apt-get "${apt_options[@]}" source --download-only -qq "$package=$version"); }
    if ! fetch >/dev/null 2>&1; then
        if ! apt-get "${apt_options[@]}" update -qq >/dev/null 2>"$work/update.log"; then
            cat "$work/update.log" >&2
            echo "error: apt-get update failed for $mirror $suite (network?)" >&2
            exit 1
        fi
        if ! fetch >&2; then
            echo "error: $mirror $suite does not serve $package $version" >&2
            exit 1
        fi
    fi
    dsc=$(ls "$work"/*.dsc)
    echo "-- Unpacking $(basename "$dsc")" >&2
    dpkg-source --no-check -x "$dsc" "$tree.tmp" >"$work/unpack.log" 2>&1 || {
        cat "$work/unpack.log" >&2
        echo "error: dpkg-source could not unpack $dsc" >&2
        exit 1
    }
    mv "$tree.tmp" "$tree"
    rm -rf "$work"
    touch "$tree/.unpacked"
fi
echo "$tree"
