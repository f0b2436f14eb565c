#!/usr/bin/env bash
# Sets up, builds and runs every test: the Windows core under Wine, the Linux build (core, windows,
# cross checks against Wine, benchmarks compiled), the core under AddressSanitizer and
# UndefinedBehaviorSanitizer, then under ThreadSanitizer, and the Debian package, installed and
# checked.
# `scripts/test.sh linux` runs the Linux build and its tests alone.
set -uo pipefail
cd "$(dirname "$0")/.."
case "${1:-all}" in
    all) only_linux=false ;;
    linux) only_linux=true ;;
    *) echo "usage: $0 [linux]" >&2; exit 2 ;;
esac
if $only_linux; then scripts/setup.sh test-linux || exit 1; else scripts/setup.sh test || exit 1; fi

jobs=$(nproc 2>/dev/null || echo 2)
passed=0
failed=0
status=0

# Runs a command that ends with a ctest summary, shows its output and adds its counts to the totals.
counted() {
    local log line bad total
    log=$(mktemp)
    "$@" 2>&1 | tee "$log"
    [ "${PIPESTATUS[0]}" -eq 0 ] || status=1
    line=$(grep -E 'tests passed, [0-9]+ tests? failed out of [0-9]+' "$log" | tail -n 1)
    rm -f "$log"
    if [ -z "$line" ]; then
        echo "error: no test summary from: $*" >&2
        status=1
        return
    fi
    bad=$(sed -E 's/.* ([0-9]+) tests? failed out of ([0-9]+).*/\1/' <<<"$line")
    total=$(sed -E 's/.* failed out of ([0-9]+).*/\1/' <<<"$line")
    passed=$((passed + total - bad))
    failed=$((failed + bad))
}

# The real-drive tests run in a step of their own, where a skip shows its reason.
run_ctest() { counted ctest --test-dir "$1" --output-on-failure -j"$jobs" -LE drives; }

# Configures, builds and tests one build folder: $1 the folder, $2 its name, the rest CMake options.
build_and_test() {
    local dir=$1 name=$2
    shift 2
    if cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DHN_WERROR=ON "$@" >/dev/null &&
        cmake --build "$dir" -j"$jobs"; then
        run_ctest "$dir"
    else
        echo "error: the $name failed to build" >&2
        status=1
    fi
}

step() { printf '\n== %s\n' "$*"; }

if $only_linux; then
    step "Linux build"
    build_and_test build-test "Linux build" -DHN_WINDOWS_BUILD_DIR=
else
    step "Windows core under Wine"
    counted scripts/windows/test-core.sh

    step "Windows program under Wine"
    counted scripts/windows/test-program.sh

    step "Windows installer and zip under Wine"
    counted scripts/windows/test-package.sh

    step "Linux build, with the cross checks against the Windows build"
    build_and_test build-test "Linux build" -DHN_WINDOWS_BUILD_DIR="$PWD/build-win"

    step "Folder tests on NTFS and exFAT drives mounted from images (needs root, FUSE, loop devices)"
    counted ctest --test-dir build-test -L drives --verbose

    step "Core under AddressSanitizer and UndefinedBehaviorSanitizer"
    build_and_test build-asan "sanitizer build" -DHN_SANITIZE=ON -DHN_BUILD_UI=OFF \
        -DHN_BUILD_BENCHMARKS=OFF -DHN_WINDOWS_BUILD_DIR=

    step "Core under ThreadSanitizer"
    build_and_test build-tsan "ThreadSanitizer build" -DHN_SANITIZE=thread -DHN_BUILD_UI=OFF \
        -DHN_BUILD_BENCHMARKS=OFF -DHN_WINDOWS_BUILD_DIR=

    step "Debian package: build, lintian, then installed with apt-get and checked (install needs root)"
    counted scripts/linux/test-deb.sh
fi

step "Formatting"
if ! git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run --Werror; then
    echo "error: some files are not formatted; run clang-format -i on them" >&2
    status=1
fi

[ "$failed" -eq 0 ] || status=1
echo
echo "Total: $passed passed, $failed failed"
exit "$status"
