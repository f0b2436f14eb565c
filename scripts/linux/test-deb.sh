#!/usr/bin/env bash
# Builds the Debian package, runs lintian on it, then installs it on this machine with apt-get and
# checks the installed program: its window test on Xvfb, its menu entry, its version, its metadata,
# and that purging it leaves nothing of it behind but keeps the user's list and password. Whatever
# it installed is purged again, also when a check fails. Installing needs root: without it only the
# build and lintian run. Ends with a ctest-style summary line.
set -uo pipefail
cd "$(dirname "$0")/../.."
passed=0
failed=0
check() {  # check NAME COMMAND...: runs one check and counts it
    local name=$1
    shift
    if "$@"; then
        echo "ok: $name"
        passed=$((passed + 1))
    else
        echo "FAIL: $name" >&2
        failed=$((failed + 1))
    fi
}
summary() {
    local total=$((passed + failed))
    echo "$((total ? 100 * passed / total : 100))% tests passed, $failed tests failed out of $total"
    [ "$failed" -eq 0 ]
}

work=$(mktemp -d)
chmod 755 "$work"
added=
cleanup() {
    # The package and the packages its install brought in, if still there.
    local still
    still=$(for package in $added; do
        dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'ok installed' && echo "$package"
    done)
    # shellcheck disable=SC2086
    [ -z "$still" ] || DEBIAN_FRONTEND=noninteractive apt-get purge -y -q \
        -o DPkg::Lock::Timeout=600 $still >/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP

# Build: prints the package's path last.
build() {
    scripts/package-deb.sh >"$work/build.log" 2>&1 || { tail -n 40 "$work/build.log" >&2; return 1; }
    deb=$(tail -n 1 "$work/build.log")
    ls -l "$deb" && dpkg-deb -c "$deb"
}
if ! check "the package builds" build; then
    summary
    exit
fi

# The package and its source package (debian/ as a whole).
lint() {
    local out
    mkdir "$work/source"
    rsync -a --filter=':- .gitignore' --exclude=/.git ./ "$work/source/hidenooks/"
    (cd "$work/source" && dpkg-source -b hidenooks >/dev/null) || return 1
    out=$(lintian -I --pedantic --display-experimental "$deb" "$work"/source/*.dsc 2>"$work/lintian.err")
    grep -v 'running with root privileges' "$work/lintian.err" >&2
    echo "lintian -I --pedantic:"
    [ -z "$out" ] && echo "  (nothing)" || sed 's/^/  /' <<<"$out"
    ! grep -qE '^[EW]:' <<<"$out"
}
check "lintian on the package and its source: no error and no warning" lint

if [ "$(id -u)" -ne 0 ]; then
    echo "skipped: installing the package needs root"
    summary
    exit
fi
if dpkg-query -W -f='${Status}' hidenooks 2>/dev/null | grep -q 'ok installed'; then
    echo "skipped: a hidenooks package is installed on this machine; the install checks would replace it"
    summary
    exit
fi

export DEBIAN_FRONTEND=noninteractive
apt() { apt-get -y -q -o DPkg::Lock::Timeout=600 "$@"; }
installed_packages() { dpkg-query -W -f='${db:Status-Abbrev} ${Package}\n' | awk '$1 ~ /^.i/ { print $2 }' | sort; }
before_packages=$(installed_packages)
# The folders of the package that were there before, which purging must leave.
existing() { while read -r path; do [ -e "$path" ] && echo "$path"; done; }
cp "$(realpath "$deb")" "$work/"
packaged=$(dpkg-deb -c "$deb" | awk '{ print $6 }' | sed 's|^\./|/|; s|/$||' | grep -v '^$' | sort)
before_paths=$(existing <<<"$packaged")
# Anything named after the program outside the package's list (a copy in /usr/local, say).
named() { find /usr /etc /opt /var/lib/dpkg/info -name '*hidenooks*' 2>/dev/null | sort; }
before_named=$(named)

install() {
    added=hidenooks
    apt install "$work/$(basename "$deb")" >"$work/apt.log" 2>&1
    local status=$?
    added=$(comm -13 <(echo "$before_packages") <(installed_packages) | tr '\n' ' ')
    [[ " $added " == *" hidenooks "* ]] || added="hidenooks $added"
    [ "$status" -eq 0 ] || { cat "$work/apt.log" >&2; return 1; }
    dpkg-query -W -f='${Status}\n' hidenooks | grep -q 'ok installed'
}
if ! check "apt-get installs the package" install; then
    summary
    exit
fi
version=$(dpkg-query -W -f='${Version}' hidenooks)

installed_files() {
    local file missing=0
    for file in /usr/bin/hidenooks /usr/share/applications/hidenooks.desktop \
        /usr/share/icons/hicolor/scalable/apps/hidenooks.svg \
        /usr/share/metainfo/org.hidenooks.hidenooks.metainfo.xml /usr/share/man/man1/hidenooks.1.gz \
        /usr/share/doc/hidenooks/copyright; do
        [ -f "$file" ] || { echo "missing: $file" >&2; missing=1; }
    done
    grep -qx 'Exec=/usr/bin/hidenooks' /usr/share/applications/hidenooks.desktop ||
        { echo "the menu entry has $(grep '^Exec=' /usr/share/applications/hidenooks.desktop)" >&2; return 1; }
    return "$missing"
}
check "the program, menu entry, icon, metadata and manual are in place" installed_files

same_version() {
    local shown
    shown=$(/usr/bin/hidenooks --version)
    [ "$shown" = "hidenooks $version" ] || { echo "--version prints \"$shown\", the package is $version" >&2; return 1; }
}
check "hidenooks --version is the package's version ($version)" same_version

validators() {
    local out
    out=$(desktop-file-validate /usr/share/applications/hidenooks.desktop 2>&1) && [ -z "$out" ] ||
        { echo "desktop-file-validate: $out" >&2; return 1; }
    out=$(appstreamcli validate --no-net /usr/share/metainfo/org.hidenooks.hidenooks.metainfo.xml 2>&1)
    echo "appstreamcli validate --no-net: $out"
    ! grep -qE '^[EWI]:' <<<"$out" || return 1
    tests/packaging/man_page_test.sh /usr/bin/hidenooks /usr/share/man/man1/hidenooks.1.gz
}
check "the installed entry, metadata and manual pass their validators" validators

home=$work/home
mkdir "$home"
xvfb() { xvfb-run --auto-servernum "--server-args=-screen 0 1024x768x24 -noreset" "$@"; }
check "the installed program's windows on Xvfb: first start, titles, close" \
    xvfb tests/ui/titles_test.sh /usr/bin/hidenooks "$home"
check "the installed menu entry starts the program (gtk-launch, session bus)" \
    xvfb tests/packaging/launch_entry.sh /usr/share /usr/bin/hidenooks

# The user's list and password, as the window test left them.
user_files=("$home/data/hidenooks/Hn.mhn" "$home/config/hidenooks/settings.reg")
user_sums=$(sha256sum "${user_files[@]}" 2>&1)
purge() {
    local left
    apt purge hidenooks >"$work/apt.log" 2>&1 || { cat "$work/apt.log" >&2; return 1; }
    if dpkg-query -W -f='${Status}' hidenooks 2>/dev/null | grep -q 'ok installed'; then
        echo "still installed" >&2
        return 1
    fi
    left=$(comm -13 <(echo "$before_paths") <(existing <<<"$packaged"))
    left+=$(comm -13 <(echo "$before_named") <(named))
    [ -z "$left" ] || { echo "left behind: $left" >&2; return 1; }
    [ -f "${user_files[0]}" ] && [ -f "${user_files[1]}" ] ||
        { echo "the window test left no list and password to keep" >&2; return 1; }
    [ "$(sha256sum "${user_files[@]}" 2>&1)" = "$user_sums" ] ||
        { echo "the user's list or password changed: $user_sums" >&2; return 1; }
}
check "apt-get purge leaves nothing of the package, and keeps the user's list and password" purge

summary
