#!/usr/bin/env bash
# Reads a built hidenooks.exe from outside, as Windows would: a window program whose manifest asks
# for no elevation and names the supported Windows versions, the common controls and the DPI and
# long-path settings; version details matching the project's version; an icon in 16, 32, 48 and
# 256 px.
# Usage: exe_resources_test.sh EXE VERSION
set -uo pipefail
if [ $# -ne 2 ]; then
    echo "usage: $0 EXE VERSION" >&2
    exit 2
fi
exe=$1
version=$2
objdump=${HN_OBJDUMP:-x86_64-w64-mingw32-objdump}
for tool in wrestool icotool xmllint "$objdump"; do
    command -v "$tool" >/dev/null || { echo "error: no $tool" >&2; exit 1; }
done
[ -f "$exe" ] || { echo "error: no $exe" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

failures=0
check() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

echo "wrestool -l $exe:"
wrestool -l "$exe" | tee "$work/list"
for resource in "type=icon" "type=group_icon" "type=version" "--type=24 --name=1"; do
    grep -q -- "$resource" "$work/list" || check "no resource $resource"
done

"$objdump" -p "$exe" >"$work/headers"
grep -Eq '^Subsystem[[:space:]]+00000002' "$work/headers" || check "not a window program (Subsystem 2)"
# ASLR and DEP, as every program linked by a current toolchain.
characteristics=$(sed -n 's/^DllCharacteristics[[:space:]]*//p' "$work/headers")
[ $((0x$characteristics & 0x140)) -eq $((0x140)) ] ||
    check "DllCharacteristics $characteristics lacks DYNAMIC_BASE or NX_COMPAT"
# The manifest Windows reads at start-up: type 24 (0x18), name 1.
sed -n '/The .rsrc Resource Directory section/,/Resources start/p' "$work/headers" >"$work/rsrc"
awk '/^[0-9a-f]+   Entry: ID: 0x000018/ { t = 1; next }
     t && /^[0-9a-f]+     Entry: ID: 0x000001/ { found = 1 }
     /^[0-9a-f]+   Entry:/ { t = 0 }
     END { exit !found }' "$work/rsrc" || check "objdump finds no manifest resource 24/1"

# Windows refuses to start a program whose manifest is not well-formed.
wrestool -x -R --type=24 --name=1 "$exe" >"$work/manifest.xml" 2>/dev/null
xmllint --noout "$work/manifest.xml" 2>"$work/xml.log" ||
    check "the manifest is not well-formed XML: $(cat "$work/xml.log")"
IFS=. read -r major minor patch <<<"$version"
expectations=(
    'requestedExecutionLevel level="asInvoker" uiAccess="false"'
    "version=\"$major.$minor.${patch:-0}.0\""
    '<supportedOS Id="{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"/>'
    '<supportedOS Id="{1f676c76-80e1-4239-95bb-83d0f6d0da78}"/>'
    '<supportedOS Id="{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}"/>'
    '<supportedOS Id="{35138b9a-5d96-4fbd-8e2d-a2440225f93a}"/>'
    'name="Microsoft.Windows.Common-Controls" version="6.0.0.0"'
    '>true/pm</dpiAware>'
    '>PerMonitorV2, PerMonitor</dpiAwareness>'
    '>true</longPathAware>'
)
flat=$(tr -s ' \n' ' ' <"$work/manifest.xml")
for expected in "${expectations[@]}"; do
    [[ $flat == *"$expected"* ]] || check "the manifest lacks: $expected"
done

# VS_FIXEDFILEINFO follows its signature 0xFEEF04BD: file version, then product version.
wrestool -x -R --type=16 "$exe" >"$work/version.bin" 2>/dev/null
mapfile -t words < <(od -An -v -tx4 -w4 "$work/version.bin" | tr -d ' ')
fixed=
for i in "${!words[@]}"; do
    [ "${words[$i]}" = feef04bd ] && fixed=$i && break
done
if [ -z "$fixed" ]; then
    check "no VS_FIXEDFILEINFO in the version resource"
else
    four() { printf '%d.%d.%d.%d' $((0x$1 >> 16)) $((0x$1 & 0xffff)) $((0x$2 >> 16)) $((0x$2 & 0xffff)); }
    want="$major.$minor.${patch:-0}.0"
    got=$(four "${words[$((fixed + 2))]}" "${words[$((fixed + 3))]}")
    [ "$got" = "$want" ] || check "file version $got, not $want"
    got=$(four "${words[$((fixed + 4))]}" "${words[$((fixed + 5))]}")
    [ "$got" = "$want" ] || check "product version $got, not $want"
fi
# The strings are UTF-16: without their zero bytes each name runs into its value.
strings=$(tr -d '\0' <"$work/version.bin")
for pair in "ProductName Hidenooks" "ProductVersion $version" "FileVersion $version" \
    "CompanyName Orvane" "OriginalFilename hidenooks.exe" "FileDescription Hidenooks" \
    "LegalCopyright Copyright"; do
    [[ $strings == *"${pair/ /}"* ]] || check "the version details lack ${pair% *} = ${pair#* }..."
done

wrestool -x --type=14 "$exe" >"$work/icon.ico" 2>/dev/null
echo "icotool -l (the icon's images):"
icotool -l "$work/icon.ico" | tee "$work/icons"
for size in 16 32 48 256; do
    grep -q -- "--width=$size --height=$size" "$work/icons" || check "no $size x $size icon"
done

[ "$failures" -eq 0 ] || exit 1
echo "ok: manifest, version $version and icon sizes in $exe"
