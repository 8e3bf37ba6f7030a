#!/bin/bash
# Pairs from standard input: `velmorax xc` over N lines of a capacitance in
# picofarads and a frequency (4700p 1000), its output to a file, against
# mawk doing only the arithmetic on the same lines. The two take turns on
# one CPU, each output file removed before each run, RUNS turns; the rate
# against mawk is the median of the turns' ratios. OPTIONS are the form's,
# as --json. The target is at least 3.5 times mawk's rate, with options
# twice.
#
#   bench/pairs_throughput.sh [binary] [lines] [runs] [options]
#
# Build the Release binary first, e.g.
#   cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release && cmake --build build/release --target velmorax
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
binary=${1:-$here/../build/release/velmorax}
count=${2:-1000000}
runs=${3:-5}
options=${4:-}
read -r -a form_options <<< "$options"
target=3.5
if [ -n "$options" ]; then
    target=2
fi

if ! command -v mawk > /dev/null; then
    echo "mawk is not installed" >&2
    exit 1
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Both run on one CPU, the first this script may use: the cores of a
# virtual machine need not be alike, and runs moved between them would
# compare the cores rather than the programs.
pin=""
if command -v taskset > /dev/null; then
    cpu=$(taskset -pc $$ | sed 's/.*: //; s/[-,].*//')
    pin="taskset -c $cpu "
fi

# Varied, never zero: mawk reads 4700p as 4700, velmorax as 4700 pF.
awk -v n="$count" 'BEGIN { for (i = 0; i < n; i++) printf "%dp %d\n", (i * 7919) % 99991 + 1, (i * 104729) % 999983 + 1 }' \
    > "$work/pairs"

# shellcheck source=bench/timing.sh
source "$here/timing.sh"

status=0
"$binary" xc "${form_options[@]}" < "$work/pairs" > "$work/expected" || status=$?
if (( status != 0 )); then
    echo "velmorax ended with status $status" >&2
    exit 1
fi
read -r program_ns mawk_ns median < <(best_in_turns "$runs" "$pin'$binary' xc $options < '$work/pairs' > '$work/output'" "$work/output" \
    "${pin}mawk '{ print 0.159 / (\$1 * 1e-12 * \$2) }' < '$work/pairs' > '$work/mawk'" "$work/mawk")
cmp -s "$work/output" "$work/expected" || { echo "velmorax gave another output on a later run" >&2; exit 1; }
awk -v n="$count" -v p="$program_ns" -v m="$mawk_ns" -v r="$median" -v target="$target" -v runs="$runs" \
    -v cpu="${pin:+, both on CPU $cpu}" -v options="${options:+ $options}" \
    -v ib="$(stat -c %s "$work/pairs")" -v ob="$(stat -c %s "$work/expected")" 'BEGIN {
    printf "pairs from standard input, velmorax xc%s against mawk%s\n", options, cpu
    printf "  lines                 %d (%d bytes in, %d out)\n", n, ib, ob
    printf "  velmorax xc           %.3f s, %.0f lines/s\n", p / 1e9, n / (p / 1e9)
    printf "  mawk, arithmetic only %.3f s, %.0f lines/s\n", m / 1e9, n / (m / 1e9)
    printf "  rate against mawk     %.2f, the median of %d turns (%.2f from the best runs; target at least %s: %s)\n", r, runs, m / p, target, (r >= target) ? "met" : "missed"
}'
