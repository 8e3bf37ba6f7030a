# Timing for the benchmark scripts, sourced by them.

# Nanoseconds for one run of a command line.
nanoseconds_for() {
    local start end
    start=$(date +%s%N)
    bash -c "$1"
    end=$(date +%s%N)
    echo $(( end - start ))
}

# The best of `runs` runs of two command lines that take turns, each output
# file removed before its run (not timed): prints both in nanoseconds.
#   best_in_turns RUNS COMMAND OUTPUT OTHER_COMMAND OTHER_OUTPUT
best_in_turns() {
    local runs=$1 first=$2 first_output=$3 second=$4 second_output=$5
    local first_ns=0 second_ns=0 t
    for _ in $(seq "$runs"); do
        rm -f "$first_output"
        t=$(nanoseconds_for "$first")
        if (( first_ns == 0 || t < first_ns )); then first_ns=$t; fi
        rm -f "$second_output"
        t=$(nanoseconds_for "$second")
        if (( second_ns == 0 || t < second_ns )); then second_ns=$t; fi
    done
    echo "$first_ns $second_ns"
}
