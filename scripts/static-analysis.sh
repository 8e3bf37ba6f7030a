#!/bin/bash
# clang-tidy and cppcheck over the platform, numbers, console and app sources, and
# groff's warnings over the manual page; any finding fails the run. Usage: bash scripts/static-analysis.sh
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir=build/analysis
clang_tidy=$(command -v clang-tidy-14 || command -v clang-tidy || true)
cppcheck=$(command -v cppcheck || true)
if [ -z "$clang_tidy" ] || [ -z "$cppcheck" ]; then
    bash scripts/install-test-deps.sh clang-tidy-14 cppcheck
    clang_tidy=$(command -v clang-tidy-14)
    cppcheck=$(command -v cppcheck)
fi
command -v groff >/dev/null || bash scripts/install-test-deps.sh groff-base

# Only the compile commands are needed, not a build; tests and benchmarks
# stay off so that their libraries need not be present.
cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=Debug -DVELMORAX_TESTS=OFF \
    -DVELMORAX_BENCHMARKS=OFF -DCMAKE_EXPORT_COMPILE_COMMANDS=ON >/dev/null

mapfile -t sources < <(find platform numbers console app -name '*.cpp' | sort)
if [ ${#sources[@]} -eq 0 ]; then
    echo "static-analysis: no sources" >&2
    exit 1
fi

status=0
echo "clang-tidy: ${#sources[@]} files"
# One process per file, in parallel. A file's output is shown only when it
# fails, so the "N warnings generated" chatter of clean files stays out;
# xargs exits non-zero when any of them failed.
tidy_one='out=$("$0" -p "$1" --quiet "$2" 2>&1) || { printf "%s\n" "$out"; exit 1; }'
if ! printf '%s\n' "${sources[@]}" |
    xargs -P "$(nproc)" -I{} bash -c "$tidy_one" "$clang_tidy" "$build_dir" {}; then
    status=1
    echo "clang-tidy: findings above" >&2
fi

echo "cppcheck: ${#sources[@]} files"
if ! "$cppcheck" --quiet --std=c++20 --language=c++ \
    --enable=warning,performance,portability --error-exitcode=1 --inline-suppr \
    --suppress=missingIncludeSystem -I . -j "$(nproc)" "${sources[@]}"; then
    status=1
    echo "cppcheck: findings above" >&2
fi

echo "manual page: doc/velmorax.1"
# groff exits 0 on warnings, so any output is the finding.
man_warnings=$(groff -man -Tutf8 -ww -z doc/velmorax.1 2>&1)
if [ -n "$man_warnings" ]; then
    printf '%s\n' "$man_warnings" >&2
    status=1
    echo "manual page: findings above" >&2
fi

if [ "$status" -eq 0 ]; then
    echo "static-analysis: clean"
fi
exit "$status"
