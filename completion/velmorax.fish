# fish completion for velmorax

# Nothing after --help or --version, which answer whatever follows.
function __velmorax_open
    not __fish_seen_argument -s h -l help -l version
end

# True while no calculation has been named: the options, and then one
# calculation name; its values are numbers, so nothing is offered for them.
function __velmorax_needs_calculation
    __velmorax_open; or return 1
    set -l words (commandline -opc)
    set -e words[1]
    set -l skip_value 0
    for word in $words
        if test $skip_value = 1
            set skip_value 0
        else if test "$word" = --
            set skip_value 2
            break
        else if test "$word" = --digits
            set skip_value 1
        else if not string match -q -- '-?*' $word
            return 1
        end
    end
    if test $skip_value = 2
        set -l after (contains -i -- -- $words)
        test (count $words) -eq $after
        return
    end
    return 0
end

# A word beginning with - being typed, before any --.
function __velmorax_options_go_on
    __velmorax_open; or return 1
    string match -q -- '-*' (commandline -ct); or return 1
    not contains -- -- (commandline -opc)
end

function __velmorax_digits
    if contains -- --exact (commandline -opc)
        seq 1 17
    else
        seq 1 9
    end
end

# --digits not given yet, or its value being typed.
function __velmorax_digits_allowed
    __velmorax_open; or return 1
    set -l words (commandline -opc)
    test "$words[-1]" = --digits; and return 0
    string match -q -- '--digits=*' (commandline -ct); and return 0
    not contains -- --digits $words; and not string match -q -- '--digits=*' $words
end

complete -c velmorax -f
# Each option once; --value and --json exclude each other.
complete -c velmorax -s h -l help -n '__velmorax_open; and not __fish_seen_argument -s h -l help' -d 'Display the help and exit'
complete -c velmorax -l version -n '__velmorax_open; and not __fish_seen_argument -l version' -d 'Output version information and exit'
complete -c velmorax -l value -n '__velmorax_open; and not __fish_seen_argument -l value -l json' -d 'Print the result alone'
complete -c velmorax -l json -n '__velmorax_open; and not __fish_seen_argument -l value -l json' -d 'Print each calculation as a JSON object'
complete -c velmorax -l si -n '__velmorax_open; and not __fish_seen_argument -l si' -d 'Print the result in engineering notation'
complete -c velmorax -l exact -n '__velmorax_open; and not __fish_seen_argument -l exact' -d 'Calculate with 2 pi in double precision'
complete -c velmorax -l digits -x -a '(__velmorax_digits)' -n __velmorax_digits_allowed -d 'Significant digits of the result'
complete -c velmorax -n __velmorax_options_go_on -a -- -d 'End of the options'
complete -c velmorax -n __velmorax_needs_calculation -a 'xc capacitive-reactance' -d 'Capacitive reactance'
complete -c velmorax -n __velmorax_needs_calculation -a 'c capacitance' -d 'Capacitance from a reactance'
complete -c velmorax -n __velmorax_needs_calculation -a 'xl inductive-reactance' -d 'Inductive reactance'
complete -c velmorax -n __velmorax_needs_calculation -a 'l inductance' -d 'Inductance from a reactance'
complete -c velmorax -n __velmorax_needs_calculation -a 'fc capacitive-frequency' -d 'Frequency from a capacitance'
complete -c velmorax -n __velmorax_needs_calculation -a 'fl inductive-frequency' -d 'Frequency from an inductance'
complete -c velmorax -n __velmorax_needs_calculation -a 'fr resonant-frequency' -d 'Resonant frequency of L and C'
