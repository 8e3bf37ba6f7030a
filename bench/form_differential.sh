#!/bin/bash
# Two builds of velmorax, their command-line form over the same random
# pairs on standard input: every calculation in every output form, each
# run's standard output, standard error and exit status compared byte for
# byte. For a change meant to alter speed alone.
#
#   bench/form_differential.sh old-binary new-binary [lines] [seed]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
old=$1
new=$2
lines=${3:-200000}
seed=${4:-21}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

python3 "$here/form_differential_input.py" "$lines" "$seed" > "$work/pairs"

failed=0
for calculation in xc c xl l fc fl fr; do
    for options in "" "--value" "--json" "--si" "--exact" "--json --exact" "--si --digits 9" "--value --exact"; do
        read -r -a form_options <<< "$options"
        old_status=0
        new_status=0
        "$old" "${form_options[@]}" "$calculation" < "$work/pairs" > "$work/old.out" 2> "$work/old.err" || old_status=$?
        "$new" "${form_options[@]}" "$calculation" < "$work/pairs" > "$work/new.out" 2> "$work/new.err" || new_status=$?
        if ! cmp -s "$work/old.out" "$work/new.out" || ! cmp -s "$work/old.err" "$work/new.err" ||
            (( old_status != new_status )); then
            echo "differ: $calculation $options (status $old_status, $new_status)"
            diff "$work/old.out" "$work/new.out" | head -5 || true
            failed=1
        fi
    done
done
if (( failed == 0 )); then
    echo "same output: $lines lines, seed $seed, 7 calculations, 8 option sets"
fi
exit "$failed"
