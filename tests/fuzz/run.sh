#!/bin/bash
# Builds the libFuzzer targets with clang++ and runs each of them for the
# given number of seconds, all at once, each with its corpus under
# build/fuzz/corpus. Fails when any target finds a crash, a leak, a hang or
# a broken invariant; the input that did it is left in build/fuzz/findings.
#   bash tests/fuzz/run.sh SECONDS
set -euo pipefail

seconds=${1:?usage: run.sh SECONDS}
here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../.." && pwd)
build="$repo/build/fuzz"

compiler=$(command -v clang++-14 || command -v clang++ || true)
if [ -z "$compiler" ] || ! ls /usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a >/dev/null 2>&1; then
    bash "$repo/scripts/install-test-deps.sh" clang-14 libclang-rt-14-dev
    compiler=$(command -v clang++-14)
fi

cmake -S "$here" -B "$build" -DCMAKE_CXX_COMPILER="$compiler" >/dev/null
cmake --build "$build" -j "$(nproc)" >/dev/null

mkdir -p "$build/findings" "$build/logs"
# Per target: the longest input worth trying and a few seeds, so that a
# short run already gets past the title screen and into the calculators.
declare -A max_len=(
    [text_to_number_fuzz]=300
    [line_to_field_fuzz]=300
    [line_editor_fuzz]=2048
    [number_text_fuzz]=8
    [batch_program_fuzz]=1024
    [key_decoder_fuzz]=512
    [renderer_fuzz]=4096
    [interactive_program_fuzz]=1024
    [calculation_form_fuzz]=512
)

write_seeds() {
    local dir=$1
    shift
    local i=0
    for seed in "$@"; do
        printf "$seed" >"$dir/seed-$i"
        i=$((i + 1))
    done
}

seed_corpus() {
    local name=$1 dir=$2
    case $name in
        text_to_number_fuzz)
            write_seeds "$dir" '1' ' - 5' '1 000' '.5' '2.5E-3' '1D3' '&H10' '&hffff&' '&O17' \
                '12%%' '32768%%' '2147483648&' '1.7976931348623159E+308' '1E-40000' '1.5@' ;;
        line_to_field_fuzz)
            write_seeds "$dir" '  m  ' '1,5' '"1,5"' '"ab"   ' '"ab" x' '"ab' 'a"b' ',' '' ;;
        line_editor_fuzz)
            write_seeds "$dir" '\000\000\000\000abc\r' '\004\030\066\000hello\000\000\000\004xy\r' \
                '\001\000\000\000a\tb\022cd\033ef\r' '\000\030\066\000\024\024x\003' ;;
        number_text_fuzz)
            write_seeds "$dir" '\000\000\310B\000\000\000\000' '\345\320"\076\000\000\000\000' \
                '\377\377\177\177\377\377\357\177' '\001\000\000\000\000\000\000\000' ;;
        key_decoder_fuzz)
            write_seeds "$dir" '\000\003abc' '\000\003\033[A\004\033[1;5D' '\010\002\033O\001P' \
                '\000\005\033[15~\002\342\225\221\220' '\000\001\033\377\001\033' \
                '\001\004a\032\r\n\261\n' '\040\005\033]11;\003rgb\002\033\\' \
                '\000\004\033[M\377\003\201\033P' ;;
        calculation_form_fuzz)
            # The first byte picks the calculation, the style and the reads.
            write_seeds "$dir" '\x00100p 1MHz\n4n7\t1k\n\n10mH 1\n' '\x851u 1000\r\n2u2 50' \
                '\x0a4R7 1M\n1e3p 1e-3M\n.5u 5.\n' '\x83159 1000\n0 1\n4e38 1\n1 2 3\n' \
                '\x011\xce\xa9 1\n1k\xe2\x84\xa6 1\n1\xc2\xb5 1\n' ;;
        batch_program_fuzz | interactive_program_fuzz)
            write_seeds "$dir" '\r1\rp\r100\r1000\r\r5\r' '\r2\r159\r1000\r\r5\r' \
                '\r3\r1\r60\r\r5\r' '\r4\r6.2832\r1000000\r\r5\r' '\r2\r4E38\r' \
                '\r1.5%%\r' '\r9\r\r1,5\r5\r' '\r3\r\024\r1\r1\r' '\r1\rx\r\r' ;;
    esac
}

pids=()
names=()
for binary in "$build"/*_fuzz; do
    name=$(basename "$binary")
    corpus="$build/corpus/$name"
    mkdir -p "$corpus"
    [ -n "$(ls -A "$corpus")" ] || seed_corpus "$name" "$corpus"
    "$binary" "$corpus" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
        -max_len="${max_len[$name]:-1024}" -print_final_stats=1 \
        -artifact_prefix="$build/findings/$name-" >"$build/logs/$name.log" 2>&1 &
    pids+=($!)
    names+=("$name")
done

status=0
for i in "${!pids[@]}"; do
    name=${names[$i]}
    if wait "${pids[$i]}"; then
        runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$build/logs/$name.log" | grep -o '[0-9]*$' || echo '?')
        echo "fuzz: $name: $runs executions, no finding"
    else
        status=1
        echo "fuzz: $name: FINDING (log: $build/logs/$name.log)" >&2
        grep -E 'FUZZ FINDING|ERROR: |SUMMARY|runtime error|Test unit written' "$build/logs/$name.log" | head -20 >&2 || true
        for input in "$build/findings/$name-"*; do
            [ -f "$input" ] || continue
            echo "input $(basename "$input") in hex: $(od -An -v -tx1 "$input" | tr -d ' \n' | head -c 2000)" >&2
        done
    fi
done
exit "$status"
