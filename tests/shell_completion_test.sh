#!/bin/bash
# The completion of each shell, driven as the shell itself drives it: bash
# through its completion function with bash-completion loaded (and once
# without it), zsh through its completion system in a pseudo-terminal,
# fish through `complete -C`. Each case is the line typed so far and what
# must be offered, in any order.
#   bash tests/shell_completion_test.sh bash|bash-alone|zsh|fish COMPLETION_DIR
# Exits 77 (skipped) when the shell is not installed.
set -euo pipefail

shell=$1
dir=$(cd "$2" && pwd)

calculations='c capacitance capacitive-frequency capacitive-reactance fc fl fr inductance
    inductive-frequency inductive-reactance l resonant-frequency xc xl'
long_options='--digits --exact --help --json --si --value --version'
cases=(
    "velmorax |$calculations"
    "velmorax x|xc xl"
    "velmorax ind|inductance inductive-frequency inductive-reactance"
    "velmorax -|-h -- $long_options"
    "velmorax --|-- $long_options"
    # Nothing after --help or --version, which answer whatever follows.
    "velmorax -h -|"
    "velmorax --help |"
    "velmorax --value --version x|"
    "velmorax xc 1 2 --|-- $long_options"
    "velmorax --v|--value --version"
    "velmorax --js|--json"
    # One output style excludes the other.
    "velmorax --value --|-- --digits --exact --help --si --version"
    "velmorax --json --v|--version"
    # Each option once.
    "velmorax --si --exact --|-- --digits --help --json --value --version"
    "velmorax --digits 3 --d|"
    "velmorax --digits |1 2 3 4 5 6 7 8 9"
    "velmorax --digits 1|1"
    "velmorax --exact --digits |$(seq -s ' ' 1 17)"
    "velmorax --exact --digits 1|1 10 11 12 13 14 15 16 17"
    "velmorax --digits=|1 2 3 4 5 6 7 8 9"
    "velmorax --si --exact --digits=|$(seq -s ' ' 1 17)"
    # The digits are the option's value, not an operand.
    "velmorax --digits 4 |$calculations"
    "velmorax --si --digits=4 x|xc xl"
    "velmorax --json c|c capacitance capacitive-frequency capacitive-reactance"
    "velmorax -- |$calculations"
    "velmorax -- f|fc fl fr"
    # Values are numbers: nothing is offered for them, nor past them.
    "velmorax xc |"
    "velmorax xc 1|"
    "velmorax xc 100p |"
    "velmorax xc 100p 1MHz |"
    "velmorax --value fr 1m |"
    "velmorax -- xc |"
    "velmorax -- --|"
)

# Each case's line on a line of its own, then what is offered, one a line,
# between the markers.
offered_by_bash() {
    local alone=$1
    shift
    bash --norc --noprofile -c '
        alone=$1 dir=$2
        shift 2
        if [ -z "$alone" ]; then
            source /usr/share/bash-completion/bash_completion
        fi
        source "$dir/velmorax.bash"
        declare -F _init_completion >/dev/null && [ -n "$alone" ] && exit 3
        for line in "$@"; do
            COMP_LINE=$line
            COMP_POINT=${#line}
            # As readline splits the line: at blanks and at COMP_WORDBREAKS.
            read -ra COMP_WORDS <<<"${line//=/ = }"
            [[ $line == *" " || $line == *= ]] && COMP_WORDS+=("")
            COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
            COMPREPLY=()
            _velmorax velmorax "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
            echo "<BEGIN>"
            printf "<HIT>%s\n" "${COMPREPLY[@]}"
            echo "<END>"
        done' bash "$alone" "$dir" "$@"
}

offered_by_zsh() {
    # compadd is wrapped so that each word it really offers is printed.
    zsh -f -c '
        zmodload zsh/zpty
        dir=$1
        shift
        zpty z zsh -f -i
        zpty -w z "fpath=(${(q)dir} \$fpath); autoload -U compinit; compinit -u -D"
        zpty -w z "__lines=(${(j: :)${(qq)@}})"
        zpty -w z '\''compadd () {
            if [[ ${@[1,(i)(-|--)]} == *-(O|A|D)\ * ]]; then builtin compadd "$@"; return; fi
            local -a __hits; builtin compadd -A __hits "$@"
            local h; for h in $__hits; do print -r -- "<HIT>$h"; done
        }'\''
        zpty -w z '\''__each() {
            local l; for l in $__lines; do
                print -r -- "<BEGIN>"; BUFFER=$l; CURSOR=$#BUFFER; zle complete-word; print -r -- "<END>"
            done
            BUFFER=; print -r -- "<ALL""DONE>"
        }; zle -N __each; bindkey "^X" __each'\''
        zpty -wn z $'\''\C-x'\''
        zpty -r z out "*<ALLDONE>*"
        print -r -- "$out"
        zpty -d z' zsh "$dir" "$@" | tr -d '\r'
}

offered_by_fish() {
    fish --no-config -c '
        source $argv[1]/velmorax.fish
        for line in $argv[2..-1]
            echo "<BEGIN>"
            # The words alone, without their descriptions; --digits=N as N.
            for word in (complete -C"$line" | string replace -r "\t.*" "" | string replace -r "^--digits=" "")
                echo "<HIT>$word"
            end
            echo "<END>"
        end' "$dir" "$@"
}

case $shell in
    bash) command -v bash >/dev/null && [ -r /usr/share/bash-completion/bash_completion ] || exit 77 ;;
    bash-alone) ;;
    zsh | fish) command -v "$shell" >/dev/null || exit 77 ;;
    *)
        echo "unknown shell $shell" >&2
        exit 2
        ;;
esac

lines=()
for test_case in "${cases[@]}"; do
    lines+=("${test_case%%|*}")
done
case $shell in
    bash) output=$(offered_by_bash '' "${lines[@]}") ;;
    bash-alone) output=$(offered_by_bash 1 "${lines[@]}") ;;
    zsh) output=$(offered_by_zsh "${lines[@]}") ;;
    fish) output=$(offered_by_fish "${lines[@]}") ;;
esac

# The offered words of each case, sorted, in the order of the cases.
mapfile -t offered < <(awk '
    /<BEGIN>$/ { inside = 1; words = ""; next }
    /<END>$/ { if (inside) print words; inside = 0; next }
    inside && sub(/.*<HIT>/, "") { words = words (words == "" ? "" : " ") $0 }
' <<<"$output" | while read -r words; do
    tr ' ' '\n' <<<"$words" | sed '/^$/d' | sort -u | paste -sd ' '
done)

failed=0
if [ ${#offered[@]} -ne ${#cases[@]} ]; then
    echo "$shell: ${#offered[@]} answers for ${#cases[@]} cases:" >&2
    printf '%s\n' "$output" >&2
    exit 1
fi
for i in "${!cases[@]}"; do
    line=${cases[i]%%|*}
    expected=$(tr -s ' \n' '\n' <<<"${cases[i]#*|}" | sed '/^$/d' | sort -u | paste -sd ' ')
    if [ "${offered[i]}" != "$expected" ]; then
        echo "$shell: '$line' offers '${offered[i]}', expected '$expected'" >&2
        failed=1
    fi
done
[ "$failed" -eq 0 ] && echo "$shell: ${#cases[@]} cases completed as expected"
exit "$failed"
