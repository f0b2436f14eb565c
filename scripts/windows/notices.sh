#!/usr/bin/env bash
# Writes the licence files that ship beside the Windows program into DEST_DIR, with Windows line
# ends: LICENSE.txt (the program's own), THIRD-PARTY-NOTICES.txt (what else ships, under which
# licence, where its source is, then Debian's copyright record of each), LGPL-3.txt and GPL-3.txt.
# Usage: scripts/windows/notices.sh DEST_DIR QT_PREFIX SODIUM_PREFIX
# The prefixes are the MinGW builds of scripts/windows/mingw-qt.sh and mingw-sodium.sh, whose names
# carry the Debian versions they were built from. The records come from this machine's packages of
# the same versions, which the cross-build already needs.
set -euo pipefail
cd "$(dirname "$0")/../.."

dest=$1 qt=$2 sodium=$3
triple=x86_64-w64-mingw32

# The Debian version a cached MinGW build was made from: qt-6.4.2+dfsg-10-mingw-<key> -> 6.4.2+dfsg-10.
built_version() { basename "$1" | sed -E "s/^$2-(.*)-mingw-[0-9a-f]+$/\1/"; }
installed_version() { dpkg-query -W -f='${Version}' "$1" 2>/dev/null || true; }

qt_version=$(built_version "$qt" qt)
sodium_version=$(built_version "$sodium" libsodium)
runtime_version=$(installed_version gcc-mingw-w64-x86-64-posix-runtime)
mingw_version=$(installed_version mingw-w64-x86-64-dev)

# Each shipped part: its Debian package whose record is copied, and the version that was built.
records=(
    "libqt6core6:$qt_version"
    "libsodium23:$sodium_version"
    "gcc-mingw-w64-x86-64-posix-runtime:$runtime_version"
    "mingw-w64-x86-64-dev:$mingw_version"
)
for record in "${records[@]}"; do
    package=${record%%:*} want=${record#*:}
    have=$(installed_version "$package")
    if [ -z "$want" ] || [ "$have" != "$want" ] || [ ! -r "/usr/share/doc/$package/copyright" ]; then
        echo "error: the notices need $package ${want:-?} installed (found ${have:-none})" >&2
        exit 1
    fi
done
for text in LGPL-3 GPL-3; do
    [ -r "/usr/share/common-licenses/$text" ] || {
        echo "error: no /usr/share/common-licenses/$text" >&2
        exit 1
    }
done

crlf() { sed 's/\r$//; s/$/\r/'; }

mkdir -p "$dest"
crlf <LICENSE >"$dest/LICENSE.txt"
crlf </usr/share/common-licenses/LGPL-3 >"$dest/LGPL-3.txt"
crlf </usr/share/common-licenses/GPL-3 >"$dest/GPL-3.txt"

# Debian's source package of an installed package, and where its every version is kept.
source_of() {
    local name version
    read -r name version < <(dpkg-query -W -f='${source:Package} ${source:Version}' "$1")
    echo "Debian's $name $version, https://snapshot.debian.org/package/$name/${version//+/%2B}/"
}

{
    cat <<EOF
Hidenooks for Windows: third-party notices

Hidenooks itself is under the MIT licence (LICENSE.txt). These parts ship with it, each under
its own licence. Each was built from Debian's source package named below; Debian's record of its
copyright holders and licences follows this list.

Qt $qt_version (Qt6Core.dll, Qt6Gui.dll, Qt6Widgets.dll, platforms\\qwindows.dll,
styles\\qwindowsvistastyle.dll), with the libraries bundled in it (FreeType, HarfBuzz, libpng,
PCRE2, zlib, double-conversion and others listed in its record)
  Copyright The Qt Company Ltd. and other contributors.
  Licence: GNU Lesser General Public License version 3 (LGPL-3.txt), which builds on the GNU
  General Public License version 3 (GPL-3.txt). Qt is linked dynamically: you may replace these
  DLLs with your own build of the same Qt version.
  Source: $(source_of libqt6core6)

libsodium $sodium_version (linked into hidenooks.exe)
  Copyright 2013-2017 Frank Denis and others.
  Licence: ISC, with parts under the BSD-2-clause licence, CC0 or in the public domain.
  Source: $(source_of libsodium23)

GCC runtime libraries $runtime_version (libstdc++-6.dll, libgcc_s_seh-1.dll)
  Copyright Free Software Foundation, Inc.
  Licence: GNU General Public License version 3 (GPL-3.txt) with the GCC Runtime Library
  Exception, version 3.1.
  Source: $(source_of gcc-mingw-w64-x86-64-posix-runtime)

MinGW-w64 winpthreads $mingw_version (libwinpthread-1.dll)
  Copyright the mingw-w64 project and others.
  Licence: MIT and BSD-style licences.
  Source: $(source_of mingw-w64-x86-64-dev)
EOF
    for record in "${records[@]}"; do
        package=${record%%:*}
        printf '\n\n==== Debian copyright record of %s %s ====\n\n' "$package" "${record#*:}"
        cat "/usr/share/doc/$package/copyright"
    done
} | crlf >"$dest/THIRD-PARTY-NOTICES.txt"
