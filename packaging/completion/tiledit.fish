# fish completion for tiledit and the tools beside it, installed under each
# program's name. What is offered comes from the bash completion installed
# with it (share/bash-completion), which holds the one description of the
# programs' arguments, so that the shells offer the same names; fish quotes
# them as it quotes its own. It cannot offer a name with a tab or a line
# break in it, nor one that the bash side leaves out for fish.

set -g __tiledit_completion_script (status dirname)/../../bash-completion/completions/tiledit

function __tiledit_offer
    set -l tokens (commandline -opc)
    set -l cur (commandline -ct | string unescape)
    set -l fields (_TILEDIT_FISH=1 bash -c 'source "$1" && shift && _tiledit_offer "$@"' bash \
        $__tiledit_completion_script (string replace -r '^.*/' '' -- $tokens[1]) "$cur" $tokens[2..-1] \
        2>/dev/null | string split0)
    for i in (seq 1 2 (math (count $fields) - 1))
        set -l candidate $fields[$i]
        set -l meaning $fields[(math $i + 1)]
        # A completion is one line, its meaning after a tab.
        string match -q -r '[\t\n]' -- $candidate; and continue
        if test -n "$meaning"
            printf '%s\t%s\n' $candidate $meaning
        else
            printf '%s\n' $candidate
        end
    end
end

complete -c (string replace -r '^.*/' '' -- (status filename) | string replace -r '\.fish$' '') -f -a '(__tiledit_offer)'
