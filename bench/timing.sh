# Timing for the benchmark scripts, sourced by them.

# Nanoseconds for one run of a command line.
nanoseconds_for() {
    local start end
    start=$(date +%s%N)
    bash -c "$1"
    end=$(date +%s%N)
    echo $(( end - start ))
}

# `runs` runs of two command lines that take turns, each output file removed
# before its run (not timed). Prints the best time of each in nanoseconds
# and the median over the turns of the second's time over the first's: on a
# machine whose speed changes from moment to moment, two runs side by side
# compare better than two best runs from different moments.
#   best_in_turns RUNS COMMAND OUTPUT OTHER_COMMAND OTHER_OUTPUT
best_in_turns() {
    local runs=$1 first=$2 first_output=$3 second=$4 second_output=$5
    local first_ns=0 second_ns=0 t u ratios=()
    for _ in $(seq "$runs"); do
        rm -f "$first_output"
        t=$(nanoseconds_for "$first")
        if (( first_ns == 0 || t < first_ns )); then first_ns=$t; fi
        rm -f "$second_output"
        u=$(nanoseconds_for "$second")
        if (( second_ns == 0 || u < second_ns )); then second_ns=$u; fi
        ratios+=("$(awk -v t="$t" -v u="$u" 'BEGIN { printf "%.4f", u / t }')")
    done
    local median
    median=$(printf '%s\n' "${ratios[@]}" | sort -g | awk '{ r[NR] = $1 } END { print (NR % 2) ? r[(NR + 1) / 2] : (r[NR / 2] + r[NR / 2 + 1]) / 2 }')
    echo "$first_ns $second_ns $median"
}
