# bash completion for velmorax                             -*- shell-script -*-

# The options, then one calculation name; its values are numbers, so
# nothing is offered for them, nor past them.
_velmorax()
{
    local cur prev words cword
    if declare -F _init_completion >/dev/null; then
        _init_completion -n = || return
    else
        # Without bash-completion: the line split at blanks, so that
        # --digits=N stays one word.
        local line=${COMP_LINE:0:COMP_POINT}
        read -ra words <<<"$line"
        [[ $line == *[[:space:]] ]] && words+=('')
        cword=$((${#words[@]} - 1))
        cur=${words[cword]}
        prev=${words[cword - 1]}
    fi

    local options_ended='' exact='' operands=0 i word
    local -A given=()
    for ((i = 1; i < ${#words[@]}; i++)); do
        word=${words[i]}
        [[ $word == --exact ]] && exact=1
        ((i < cword)) || continue
        if [[ -n $options_ended || $word != -?* ]]; then
            ((operands++))
        elif [[ $word == -- ]]; then
            options_ended=1
        elif [[ $word == --digits ]]; then
            ((i++))
            given[--digits]=1
        else
            given[${word%%=*}]=1
        fi
    done

    # Nothing after --help or --version, which answer whatever follows.
    if [[ -n ${given[-h]-}${given[--help]-}${given[--version]-} ]]; then
        COMPREPLY=()
        return
    fi

    local digits
    digits=$(seq 1 "$([[ -n $exact ]] && echo 17 || echo 9)")
    if [[ -z $options_ended ]]; then
        if [[ $prev == --digits ]]; then
            COMPREPLY=($(compgen -W "$digits" -- "$cur"))
            return
        fi
        if [[ $cur == --digits=* ]]; then
            COMPREPLY=($(compgen -W "$digits" -- "${cur#--digits=}"))
            return
        fi
    fi

    if [[ -z $options_ended && $cur == -* ]]; then
        local option offered=()
        for option in -h --help --version --value --json --si --exact --digits --; do
            [[ -n ${given[$option]-} ]] && continue
            [[ $option == --json && -n ${given[--value]-} ]] && continue
            [[ $option == --value && -n ${given[--json]-} ]] && continue
            offered+=("$option")
        done
        COMPREPLY=($(compgen -W "${offered[*]}" -- "$cur"))
        return
    fi

    if ((operands == 0)); then
        COMPREPLY=($(compgen -W 'xc capacitive-reactance c capacitance xl inductive-reactance
            l inductance fc capacitive-frequency fl inductive-frequency fr resonant-frequency' -- "$cur"))
        return
    fi
    COMPREPLY=()
} &&
    complete -F _velmorax velmorax

# ex: filetype=sh
