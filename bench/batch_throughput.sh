#!/bin/bash
# Batch throughput: a generated input of N complete calculations (all four
# kinds, then 5) piped through the binary with its output to a file, against
# cat copying the same output to a file. Best of RUNS runs each.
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
python3 "$here/generate_batch_input.py" "$count" > "$work/input"

# Seconds for one run of a command line, with nanosecond clock reads.
seconds_for() {
    local start end
    start=$(date +%s%N)
    bash -c "$1"
    end=$(date +%s%N)
    echo $(( end - start ))
}

best_of() {
    local best=0 t
    for _ in $(seq "$runs"); do
        t=$(seconds_for "$1")
        if (( best == 0 || t < best )); then best=$t; fi
    done
    echo "$best"
}

status=0
"$binary" < "$work/input" > "$work/output" || status=$?
if (( status != 0 )); then
    echo "velmorax ended with status $status" >&2
    exit 1
fi

program_ns=$(best_of "cat '$work/input' | '$binary' > '$work/output'")
cat_ns=$(best_of "cat '$work/output' > '$work/copy'")
input_bytes=$(stat -c %s "$work/input")
output_bytes=$(stat -c %s "$work/output")

awk -v n="$count" -v p="$program_ns" -v c="$cat_ns" -v ib="$input_bytes" -v ob="$output_bytes" 'BEGIN {
    printf "calculations            %d\n", n
    printf "input bytes             %d\n", ib
    printf "output bytes            %d (%.1f per calculation)\n", ob, ob / n
    printf "velmorax                %.3f s, %.0f calculations/s, %.0f MB/s out\n", p / 1e9, n / (p / 1e9), ob / (p / 1e3)
    printf "cat of the output       %.3f s\n", c / 1e9
    printf "ratio to cat            %.2f (target at most 4)\n", p / c
    printf "target 250000/s         %s\n", (n / (p / 1e9) >= 250000) ? "met" : "missed"
}'
