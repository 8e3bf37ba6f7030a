#!/bin/bash
# Instructions per calculation of the two batch cases of batch_throughput.sh,
# and of menu choice 2 alone, counted by callgrind: a run of 2N calculations
# less a run of N, so that start-up and end drop out. Unlike the timings, the
# count does not depend on what else the machine is doing.
#
#   bench/batch_instructions.sh [binary] [calculations]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
binary=${1:-$here/../build/release/velmorax}
count=${2:-1000}

if ! command -v valgrind > /dev/null; then
    echo "valgrind is not installed" >&2
    exit 1
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Instructions of one run over `calculations` of the `kinds` with `blanks`
# before each number.
instructions_for() {
    local calculations=$1 blanks=$2 kinds=$3
    python3 "$here/generate_batch_input.py" "$calculations" "$blanks" "$kinds" > "$work/input"
    valgrind --tool=callgrind --callgrind-out-file="$work/callgrind.out" "$binary" < "$work/input" \
        > /dev/null 2> "$work/valgrind.log"
    awk '/Collected :/ { print $4 }' "$work/valgrind.log"
}

measure() {
    local blanks=$1 kinds=$2 label=$3 target=${4:-}
    local once twice per
    once=$(instructions_for "$count" "$blanks" "$kinds")
    twice=$(instructions_for $(( 2 * count )) "$blanks" "$kinds")
    per=$(( (twice - once) / count ))
    echo "$label"
    if [ -n "$target" ]; then
        echo "  instructions per calculation  $per (target at most $target: $( (( per <= target )) && echo met || echo missed))"
    else
        echo "  instructions per calculation  $per"
    fi
}

measure 0 1234 "batch, all four calculators"
measure 200 1234 "batch, 200 blanks before every number"
measure 0 2 "batch, menu choice 2 alone" 3200
