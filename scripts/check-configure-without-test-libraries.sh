#!/bin/bash
# A plain configure with the test and benchmark libraries hidden still
# builds the program, and says what it skipped. pkg-config sees only the
# one module the program needs.
#   bash scripts/check-configure-without-test-libraries.sh
set -euo pipefail
cd "$(dirname "$0")/.."

build=build/no-test-libraries
only_tinfo=$(mktemp -d)
trap 'rm -rf "$only_tinfo"' EXIT
cp "$(pkg-config --variable=pcfiledir tinfo)/tinfo.pc" "$only_tinfo/"

rm -rf "$build"
log=$(PKG_CONFIG_PATH='' PKG_CONFIG_LIBDIR="$only_tinfo" cmake -S . -B "$build" \
    -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON 2>&1) || {
    printf '%s\n' "$log" >&2
    echo "configure: failed with the test libraries hidden" >&2
    exit 1
}
printf '%s\n' "$log" | grep -E '^-- (Tests|Benchmarks) skipped: ' || {
    echo "configure: no message saying what was skipped" >&2
    exit 1
}
cmake --build "$build" -j "$(nproc)" >/dev/null
"$build/velmorax" --version
(cd "$build" && ctest -N) | grep -qx 'Total Tests: 0' || {
    echo "configure: tests were set up without their libraries" >&2
    exit 1
}
echo "configure: the program alone builds without the test libraries"
