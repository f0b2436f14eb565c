#!/usr/bin/env bash
# Installs the Windows program from its MSI under Wine, in a fresh prefix, as a user would:
# msiexec puts the files, the Start-menu shortcut and the Add/Remove Programs entry in place; the
# installed program runs on Qt's real windows platform (Xvfb, no window manager, driven by key
# presses) through the first start to the main window; a newer MSI replaces it in place; msiexec /x
# removes every file it installed and nothing else, and leaves the password alone. Then the zip's
# program folder starts the same way, from a first start.
# Usage: windows_install_test.sh WINE MSI ZIP PACKAGE_FOLDER VERSION WORK_FOLDER
# PACKAGE_FOLDER is where scripts/package-windows.sh staged the program (it builds the newer MSI).
# Ends with 77 (skipped) where Xvfb or xdotool is missing.
set -uo pipefail
if [ $# -ne 6 ]; then
    echo "usage: $0 WINE MSI ZIP PACKAGE_FOLDER VERSION WORK_FOLDER" >&2
    exit 2
fi
wine=$1
msi=$2
zip=$3
package=$4
version=$5
workdir=$6
here=$(cd "$(dirname "$0")" && pwd)
wxs="$here/../../packaging/windows/hidenooks.wxs"
# At or under about 30 MB installed: a stripped Release build without the tests' files.
limit=$((30 * 1024 * 1024))

for tool in Xvfb xdotool; do
    if ! command -v "$tool" >/dev/null; then
        echo "skipped: no $tool, so the installed program is not run (scripts/setup.sh test installs it)"
        exit 77
    fi
done
server="$(dirname "$wine")/wineserver"
for file in "$wine" "$server" "$msi" "$zip" "$package/hidenooks.ico"; do
    [ -e "$file" ] || { echo "error: no $file" >&2; exit 1; }
done
for tool in wixl unzip iconv icotool; do
    command -v "$tool" >/dev/null || { echo "error: no $tool" >&2; exit 1; }
done
mkdir -p "$workdir" || exit 1
sandbox=$(mktemp -d "$workdir/install.XXXXXX") || exit 1
prefix=$sandbox/prefix
xvfb_pid=
pid=
cleanup() {
    if [ -d "$prefix" ]; then
        WINEPREFIX="$prefix" timeout 30 "$server" -w 2>/dev/null ||
            WINEPREFIX="$prefix" "$server" -k 2>/dev/null
    fi
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
    rm -rf "$sandbox"
}
trap cleanup EXIT
trap 'exit 1' INT TERM

Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$sandbox/display" \
    2>"$sandbox/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 300); do
    grep -q '^[0-9][0-9]*$' "$sandbox/display" 2>/dev/null && break
    kill -0 "$xvfb_pid" 2>/dev/null || break
    sleep 0.1
done
grep -q '^[0-9][0-9]*$' "$sandbox/display" || { echo "error: Xvfb did not start" >&2; exit 1; }
DISPLAY=":$(cat "$sandbox/display")"
# No menu entries on the host for the shortcut: winemenubuilder off.
export DISPLAY WINEPREFIX="$prefix" WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree=;mshtml=;winemenubuilder.exe=d"
unset WAYLAND_DISPLAY
while read -r variable; do unset "$variable"; done < <(compgen -e | grep '^WINEQT_')
export WINEQT_QPA_PLATFORM=windows WINEQT_FORCE_STDERR_LOGGING=1

"$wine" wineboot -i >"$sandbox/boot.log" 2>&1 && "$server" -w ||
    { cat "$sandbox/boot.log" >&2; echo "error: no Wine prefix in $prefix" >&2; exit 1; }

. "$here/wine_keys.sh"

windows_path() { printf 'Z:%s' "$1" | tr / '\\'; }
# Every file, folder and link on drive C:, one per line.
listing() { (cd "$prefix/drive_c" && find . -mindepth 1 -printf '%y %p\n' | sort) >"$1"; }
msiexec() {
    "$wine" msiexec "$@" >"$sandbox/msiexec.log" 2>&1
    local status=$?
    "$server" -w
    return "$status"
}
# Registry keys as text, from `reg export` (UTF-16): `reg query` garbles some bytes.
exported() {
    "$wine" reg export "$1" "$(windows_path "$sandbox/export.reg")" /y >/dev/null 2>&1 || return
    iconv -f UTF-16LE -t UTF-8 "$sandbox/export.reg" | tr -d '\r'
}
# The Add/Remove Programs entries of Hidenooks, as "name|version|publisher" lines.
arp_entries() {
    exported 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall' | awk -F= '
        function flush() { if (name == "\"Hidenooks\"") print name "|" ver "|" pub; name = ver = pub = "" }
        /^\[/ { flush() }
        $1 == "\"DisplayName\"" { name = $2 }
        $1 == "\"DisplayVersion\"" { ver = $2 }
        $1 == "\"Publisher\"" { pub = $2 }
        END { flush() }' | tr -d '"'
}
# The icon Add/Remove Programs shows for Hidenooks (the installer's ProductIcon), as a Unix path.
arp_icon() {
    local icon
    icon=$(exported 'HKLM\Software\Classes\Installer\Products' | awk -F= '
        /^\[/ { if (name == "\"Hidenooks\"") exit; name = icon = "" }
        $1 == "\"ProductName\"" { name = $2 }
        $1 == "\"ProductIcon\"" { icon = $2 }
        END { if (name == "\"Hidenooks\"") print icon }' | tr -d '"' | sed 's/\\\\/\\/g')
    [ -n "$icon" ] && printf '%s/drive_c/%s' "$prefix" "$(printf '%s' "${icon#C:\\}" | tr '\\' /)"
}

installed="$prefix/drive_c/Program Files/Hidenooks"
files=(hidenooks.exe Qt6Core.dll Qt6Gui.dll Qt6Widgets.dll libstdc++-6.dll libgcc_s_seh-1.dll
       libwinpthread-1.dll platforms/qwindows.dll styles/qwindowsvistastyle.dll
       LICENSE.txt THIRD-PARTY-NOTICES.txt LGPL-3.txt GPL-3.txt)
# Beside the program: its own licence, and the notices of everything that ships with it, with the
# licence texts they refer to, all as Windows text.
check_licences() {
    local folder=$1 file pair
    cmp -s <(tr -d '\r' <"$folder/LICENSE.txt") "$here/../../LICENSE" ||
        check "$folder/LICENSE.txt is not the program's LICENSE"
    for pair in "LGPL-3.txt|GNU LESSER GENERAL PUBLIC LICENSE" "GPL-3.txt|GNU GENERAL PUBLIC LICENSE" \
        "THIRD-PARTY-NOTICES.txt|Debian copyright record of libqt6core6" \
        "THIRD-PARTY-NOTICES.txt|Permission to use, copy, modify, and/or distribute this software" \
        "THIRD-PARTY-NOTICES.txt|GCC RUNTIME LIBRARY EXCEPTION" \
        "THIRD-PARTY-NOTICES.txt|mingw-w64-libraries/winpthreads"; do
        grep -qF -- "${pair#*|}" "$folder/${pair%%|*}" ||
            check "${pair%%|*} in $folder lacks \"${pair#*|}\""
    done
    for file in "${files[@]}"; do
        case $file in
            *.dll) grep -qF "$(basename "$file")" "$folder/THIRD-PARTY-NOTICES.txt" ||
                check "THIRD-PARTY-NOTICES.txt in $folder does not name $file" ;;
            *.txt) [ "$(grep -c $'\r$' "$folder/$file")" -eq "$(wc -l <"$folder/$file")" ] ||
                check "$file in $folder does not end its lines with CR LF" ;;
        esac
    done
}
# The program folder holds what the program needs and nothing only the tests use.
check_folder() {
    local folder=$1 file size
    for file in "${files[@]}"; do
        [ -f "$folder/$file" ] || check "no $file in $folder"
    done
    check_licences "$folder"
    for file in Qt6Test.dll platforms/qoffscreen.dll; do
        [ ! -e "$folder/$file" ] || check "$folder holds $file, which only the tests use"
    done
    size=$(du -sb "$folder" | cut -f1)
    echo "size of $folder: $size bytes"
    [ "$size" -le "$limit" ] || check "$folder takes $size bytes, over $limit"
}

# Starts the program in $1 and goes through the first start to the main window, then Close.
first_start() {
    start "$1" "$2"
    expect Shadecase && keys Return && gone "$id"
    expect "Set Passwords"
    typed nook && keys Tab && typed NOOK && keys Tab space
    expect Shadecase && keys Return && gone "$id"
    expect "Set Passwords" && keys Tab space && gone "$id"
    expect Hidenooks && keys Tab space
    ended
}
# Starts the program in $1 on a list with a password: the password, the main window, Close.
later_start() {
    start "$1" "$2"
    expect "Enter Password" && typed NoOk && keys Return
    expect Hidenooks && keys Tab space
    ended
}

listing "$sandbox/before"
msiexec /i "$(windows_path "$msi")" /qn || fail "msiexec /i failed: $(cat "$sandbox/msiexec.log")"
echo "ok: installed $(basename "$msi")"
listing "$sandbox/installed"
check_folder "$installed"
shortcut=$(cd "$prefix/drive_c" && find . -path '*Start Menu/Programs/Hidenooks.lnk' | head -n 1)
if [ -z "$shortcut" ]; then
    check "no Start-menu shortcut Hidenooks.lnk"
else
    # A shell link keeps its target and icon paths in UTF-16.
    link=$(strings -e l "$prefix/drive_c/$shortcut")
    [[ $link == *hidenooks.exe* ]] ||
        check "the shortcut does not start hidenooks.exe: $link"
    [[ $link == *hidenooks.ico* ]] || check "the shortcut has no icon: $link"
    echo "ok: shortcut $shortcut"
fi
entries=$(arp_entries)
echo "Add/Remove Programs: $entries"
[ "$entries" = "Hidenooks|$version|Orvane" ] ||
    check "the Add/Remove Programs entry is \"$entries\", not Hidenooks, $version, Orvane"
icon=$(arp_icon)
[ -n "$icon" ] && icotool -l "$icon" | grep -q -- '--width=32 --height=32' ||
    check "Add/Remove Programs has no icon for Hidenooks (\"$icon\")"
first_start "$installed" 1

# A newer installer, the same program: it replaces the older one in the same folder.
listing "$sandbox/started"
IFS=. read -r major minor patch <<<"$version"
newer="$major.$minor.$((${patch:-0} + 1))"
(cd "$package" && wixl -a x64 -D Version="$newer" -D SourceDir="hidenooks-$version" \
    -D IconFile=hidenooks.ico -o "$sandbox/newer.msi" "$wxs") >"$sandbox/wixl.log" 2>&1 ||
    fail "wixl could not build a $newer installer: $(cat "$sandbox/wixl.log")"
msiexec /i "$(windows_path "$sandbox/newer.msi")" /qn ||
    fail "msiexec /i of $newer failed: $(cat "$sandbox/msiexec.log")"
entries=$(arp_entries)
echo "Add/Remove Programs after the upgrade: $entries"
[ "$entries" = "Hidenooks|$newer|Orvane" ] ||
    check "after the upgrade Add/Remove Programs lists \"$entries\", not one Hidenooks $newer"
check_folder "$installed"
listing "$sandbox/upgraded"
diff <(grep -v '/windows/Installer/' "$sandbox/started") \
    <(grep -v '/windows/Installer/' "$sandbox/upgraded") >"$sandbox/upgrade.diff" ||
    check "the upgrade changed other files than the installer's cache: $(cat "$sandbox/upgrade.diff")"
later_start "$installed" 2
echo "ok: $newer upgraded $version in place, and the password was kept"

msiexec /x "$(windows_path "$sandbox/newer.msi")" /qn ||
    fail "msiexec /x failed: $(cat "$sandbox/msiexec.log")"
listing "$sandbox/removed"
# Wine makes the Windows Installer's own cache folder on the first install; Windows has it already.
left=$(comm -12 <(comm -13 "$sandbox/before" "$sandbox/installed") "$sandbox/removed" |
    grep -vx 'd ./windows/Installer')
[ -z "$left" ] || check "uninstalling left what it installed: $left"
lost=$(comm -23 "$sandbox/before" "$sandbox/removed")
[ -z "$lost" ] || check "uninstalling removed what it did not install: $lost"
entries=$(arp_entries)
[ -z "$entries" ] || check "Add/Remove Programs still lists \"$entries\""
stored=no
for key in 'HKCU\Software\Orvane\HNConfig' 'HKLM\Software\Orvane\HNConfig'; do
    "$wine" reg query "$key" /v Password >/dev/null 2>&1 && stored=yes
done
[ "$stored" = yes ] || check "uninstalling removed the password"
echo "ok: uninstalled: $(comm -13 "$sandbox/before" "$sandbox/installed" | wc -l) entries installed, none left, nothing else removed"

# The zip: one folder, the same files, and its program starts the same way, on a first start.
for key in 'HKCU\Software\Orvane\HNConfig' 'HKLM\Software\Orvane\HNConfig'; do
    "$wine" reg delete "$key" /f >/dev/null 2>&1
done
mkdir "$sandbox/portable"
unzip -q "$zip" -d "$sandbox/portable" || fail "could not unzip $zip"
top=$(ls -A "$sandbox/portable")
[ "$top" = "hidenooks-$version" ] || check "the zip holds \"$top\", not the one folder hidenooks-$version"
check_folder "$sandbox/portable/hidenooks-$version"
first_start "$sandbox/portable/hidenooks-$version" 3
echo "ok: the zip's program runs"

[ "$failures" -eq 0 ] || exit 1
echo "ok: $(basename "$msi") installs, upgrades to $newer and uninstalls; $(basename "$zip") runs"
