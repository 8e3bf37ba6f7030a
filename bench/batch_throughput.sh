#!/bin/bash
# Batch throughput: a generated input of N complete calculations (all four
# kinds, then 5) piped through the binary with its output to a file, against
# cat copying the same output to a file; then the same with 200 blanks
# before every number typed. The two commands of a case take turns, each
# output file removed before each run; best of RUNS runs each.
#
#   bench/batch_throughput.sh [binary] [calculations] [runs]
#
# Build the Release binary first, e.g.
#   cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release && cmake --build build/release --target velmorax
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
binary=${1:-$here/../build/release/velmorax}
count=${2:-100000}
runs=${3:-5}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# shellcheck source=bench/timing.sh
source "$here/timing.sh"

# One case: the input made with `blanks` blanks before each number, the
# ratio's target, and a label.
measure() {
    local blanks=$1 target=$2 label=$3
    python3 "$here/generate_batch_input.py" "$count" "$blanks" > "$work/input"
    local status=0
    "$binary" < "$work/input" > "$work/output" || status=$?
    if (( status != 0 )); then
        echo "velmorax ended with status $status" >&2
        exit 1
    fi
    cp "$work/output" "$work/expected"
    local program_ns cat_ns _
    read -r program_ns cat_ns _ < <(best_in_turns "$runs" "cat '$work/input' | '$binary' > '$work/output'" "$work/output" \
        "cat '$work/expected' > '$work/copy'" "$work/copy")
    local input_bytes output_bytes
    input_bytes=$(stat -c %s "$work/input")
    output_bytes=$(stat -c %s "$work/expected")
    awk -v label="$label" -v n="$count" -v p="$program_ns" -v c="$cat_ns" -v ib="$input_bytes" \
        -v ob="$output_bytes" -v target="$target" 'BEGIN {
        printf "%s\n", label
        printf "  calculations          %d\n", n
        printf "  input bytes           %d\n", ib
        printf "  output bytes          %d (%.1f per calculation)\n", ob, ob / n
        printf "  velmorax              %.3f s, %.0f calculations/s, %.0f MB/s out\n", p / 1e9, n / (p / 1e9), ob / (p / 1e3)
        printf "  cat of the output     %.3f s\n", c / 1e9
        printf "  ratio to cat          %.2f (target at most %s: %s)\n", p / c, target, (p / c <= target) ? "met" : "missed"
    }'
}

measure 0 1.25 "batch, all four calculators"
measure 200 1.35 "batch, 200 blanks before every number"
