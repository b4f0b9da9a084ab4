# Tab completion for tiledit, pcx2btm and the tools beside them.  -*- shell-script -*-
# bash-completion loads it by a program's name: it is installed once, with
# links under the other programs' names. The zsh and fish completions ask it
# too (_tiledit_offer), so that the three shells offer the same names.

# What each program takes, one line an option or a place on the command
# line: the program, the slot (an option, or 1, 2, ... for the names in
# order), what is offered there, and what it means.
#   -             a flag, with no value
#   stem=EXT/N    a name the program appends EXT to: files of that
#                 extension, without it, as the program finds them (the
#                 exact name, else the one file that differs only in case),
#                 at most N bytes if N is given
#   files=E/E     files with one of the extensions, in any case
#   words=W/W     these words
#   numbers=A-B   the numbers A to B
#   value         anything; nothing is offered
#   end           the program reads no further; nothing is offered
# Extensions, words and numbers are joined with "/", kinds with "+". Options
# take their value as the next word or after "=".
_tiledit_description='
tiledit   --help        -                  show the usage
tiledit   --version     -                  show the version
tiledit   --recover     -                  take up the recovery file of an edit that was cut off
tiledit   --palette     files=.gpl/.pal/.act/.txt/.hex/.png/.btm/.PCX  the colours of a palette file
tiledit   --scale       words=sharp/nearest/whole  how the window scales the screen
tiledit   1             stem=.set/8        the set, without .set
tiledit   2             end
pcx2btm   --help        -                  show the usage
pcx2btm   --version     -                  show the version
pcx2btm   1             stem=.PCX          the picture, without .PCX
pcx2btm   2             end
set2png   --columns     numbers=1-20       tiles across
set2png   --transparent -                  colour 0 transparent
set2png   --size        words=128/256/512  fit in N by N pixels
set2png   --help        -                  show the usage
set2png   --version     -                  show the version
set2png   1             files=.set         the set
set2png   2             files=.png         the PNG to write
png2set   --nearest     -                  any PNG, by the nearest colours
png2set   --help        -                  show the usage
png2set   --version     -                  show the version
png2set   1             files=.png         the PNG sheet
png2set   2             files=.set         the set to write
btm2png   --size        words=128/256/512  fit in N by N pixels
btm2png   --help        -                  show the usage
btm2png   --version     -                  show the version
btm2png   1             files=.btm         the picture
btm2png   2             files=.png         the PNG to write
png2btm   --help        -                  show the usage
png2btm   --version     -                  show the version
png2btm   1             files=.png         the 320x200 PNG
png2btm   2             files=.btm         the picture to write
palconv   --format      words=gpl/jasc/act/vga/raw/paintnet/hex/png/btm  the kind to write
palconv   --in-format   words=gpl/jasc/act/vga/raw/paintnet/hex/png/btm/pcx  the kind to read
palconv   --help        -                  show the usage
palconv   --version     -                  show the version
palconv   1             words=editor+files=.gpl/.pal/.act/.txt/.hex/.png/.btm/.PCX  the palette to read
palconv   2             files=.gpl/.pal/.act/.txt/.hex/.png/.btm  the palette file to write
tilecheck --pairs       -                  one line a pair
tilecheck --twins       -                  one line a pair of twins
tilecheck --png         files=.png         a marked picture
tilecheck --scale       numbers=1-4        the picture scale
tilecheck --palette     files=.gpl/.pal/.act/.txt/.hex/.png/.btm/.PCX  the colours of a palette file
tilecheck --fail-on     words=seams=/twins/twins,seams=  exit 1 on seams or twins
tilecheck --map         files=.tmx/.tmj/.json/.csv  a Tiled map that uses the set
tilecheck --tileset     value              the tileset of the map that is the set
tilecheck --replace-twins files=.tmx/.tmj  a copy of the map without its twins
tilecheck --help        -                  show the usage
tilecheck --version     -                  show the version
tilecheck 1             files=.set         the set
btm2pcx   --help        -                  show the usage
btm2pcx   --version     -                  show the version
btm2pcx   1             files=.btm         the picture
btm2pcx   2             files=.PCX         the PCX to write
set2pcx   --columns     numbers=1-20       tiles across
set2pcx   --help        -                  show the usage
set2pcx   --version     -                  show the version
set2pcx   1             files=.set         the set
set2pcx   2             files=.PCX         the PCX to write
set2tsx   --palette     files=.gpl/.pal/.act/.txt/.hex/.png/.btm/.PCX  the colours of a palette file
set2tsx   --transparent -                  colour 0 transparent
set2tsx   --format      words=xml/json     the kind of tileset
set2tsx   --help        -                  show the usage
set2tsx   --version     -                  show the version
set2tsx   1             files=.set         the set
set2tsx   2             files=.tsx/.tsj    the tileset to write
'

# The lines of the description for PROGRAM, as "slot kind meaning".
_tiledit_lines() {
    local program slot kind meaning
    while read -r program slot kind meaning; do
        [[ $program == "$1" ]] && printf '%s\t%s\t%s\n' "$slot" "$kind" "$meaning"
    done <<<"$_tiledit_description"
}

# Prints each entry of FOLDER (a prefix such as "" or "sets/") as "kind
# name", kind d for a folder and f for a file, names as they are on disk;
# hidden ones only when DOT is set. No glob setting of the user's applies.
_tiledit_entries() {
    local folder=$1 dot=$2 entry saved
    saved=$(shopt -p nullglob failglob dotglob nocaseglob globstar extglob)
    shopt -s nullglob
    shopt -u failglob nocaseglob dotglob
    [[ -n $dot ]] && shopt -s dotglob
    local GLOBIGNORE
    unset GLOBIGNORE
    local entries=("$folder"*)
    eval "$saved"
    for entry in "${entries[@]}"; do
        if [[ -d $entry ]]; then
            printf 'd %s\0' "${entry#"$folder"}"
        elif [[ -f $entry ]]; then
            printf 'f %s\0' "${entry#"$folder"}"
        fi
    done
}

# Offers for the word CUR of PROGRAM's command line, with WORDS (all
# dequoted) between them: for each candidate two fields, each ended by a NUL,
# the candidate and what it means (empty for a file). A folder ends in "/".
_tiledit_offer() {
    local program=$1 cur=$2
    shift 2
    local words=("$@")
    local -A kinds=() meanings=()
    local slot kind meaning lines
    lines=$(_tiledit_lines "$program")
    while IFS=$'\t' read -r slot kind meaning; do
        [[ -n $slot ]] || continue
        kinds[$slot]=$kind
        meanings[$slot]=$meaning
    done <<<"$lines"

    # Where CUR stands: after an option that takes a value, or the n-th name.
    local i word names=0 options=yes value_of=""
    for ((i = 0; i < ${#words[@]}; i++)); do
        word=${words[i]}
        if [[ -n $value_of ]]; then
            value_of=""
        elif [[ $options == yes && $word == -- ]]; then
            options=no
        elif [[ $options == yes && $word == --* && -n ${kinds[$word]+set} ]]; then
            [[ ${kinds[$word]} != - ]] && value_of=$word
        elif [[ $options == yes && $word == -?* ]]; then
            :
        else
            ((names++))
            [[ ${kinds[$((names + 1))]} == end ]] && return 0
        fi
    done

    if [[ -n $value_of ]]; then
        _tiledit_kind "${kinds[$value_of]}" "$cur" ""
        return 0
    fi
    if [[ $options == yes && $cur == --*=* && ${kinds[${cur%%=*}]-} != "" && ${kinds[${cur%%=*}]} != - ]]; then
        _tiledit_kind "${kinds[${cur%%=*}]}" "${cur#*=}" "${cur%%=*}="
        return 0
    fi
    if [[ $options == yes && $cur == -* ]]; then
        for slot in "${!kinds[@]}"; do
            [[ $slot == --* && $slot == "$cur"* ]] && printf '%s\0%s\0' "$slot" "${meanings[$slot]}"
        done
        return 0
    fi
    kind=${kinds[$((names + 1))]-}
    [[ -n $kind && $kind != end ]] && _tiledit_kind "$kind" "$cur" ""
}

# Offers of KIND for the word CUR, each with LEAD before it (an option's
# "--name=").
_tiledit_kind() {
    local cur=$2 lead=$3 kind item kinds items
    IFS=+ read -ra kinds <<<"$1"
    for kind in "${kinds[@]}"; do
        case $kind in
            words=*)
                IFS=/ read -ra items <<<"${kind#words=}"
                for item in "${items[@]}"; do
                    [[ $item == "$cur"* ]] && printf '%s%s\0\0' "$lead" "$item"
                done ;;
            numbers=*)
                local range=${kind#numbers=}
                for ((item = ${range%-*}; item <= ${range#*-}; item++)); do
                    [[ $item == "$cur"* ]] && printf '%s%s\0\0' "$lead" "$item"
                done ;;
            files=* | stem=*) _tiledit_files "$kind" "$cur" "$lead" ;;
        esac
    done
}

# Folders and files for the word CUR: files=EXT/EXT by their extension in
# any case, stem=EXT/N by the rule of the program that appends EXT.
_tiledit_files() {
    local kind=$1 cur=$2 lead=$3
    local folder=${cur%/*}/ start=${cur##*/}
    [[ $cur == */* ]] || folder=""
    local type name lower e ext="" limit="" extensions=() dot="" offered
    [[ $start == .* ]] && dot=yes
    if [[ $kind == stem=* ]]; then
        ext=${kind#stem=}
        [[ $ext == */* ]] && limit=${ext#*/} ext=${ext%%/*}
    else
        IFS=/ read -ra extensions <<<"${kind#files=}"
    fi
    local -A files=()
    local entries=()
    while IFS= read -r -d '' name; do
        entries+=("$name")
        [[ ${name:0:1} == f ]] && files[${name:2}]=1
    done < <(_tiledit_entries "$folder" "$dot")

    local -A seen=()
    for name in "${entries[@]}"; do
        type=${name:0:1} name=${name:2}
        if [[ $type == d ]]; then
            [[ $name == "$start"* ]] && _tiledit_name "$lead" "$folder$name/" ""
            continue
        fi
        lower=${name,,}
        if [[ -z $ext ]]; then
            for e in "${extensions[@]}"; do
                if [[ $lower == *"${e,,}" && $name == "$start"* ]]; then
                    _tiledit_name "$lead" "$folder$name" ""
                    break
                fi
            done
            continue
        fi
        # The name the program is given: it opens the exact file, else the
        # one file whose name differs only in case.
        [[ $lower == *"${ext,,}" ]] || continue
        local stem=${name:0:${#name}-${#ext}}
        [[ -n $stem && ${stem,,} == "${start,,}"* && -z ${seen[$stem]-} ]] || continue
        seen[$stem]=1
        if [[ -z ${files[$stem$ext]-} ]]; then
            local other count=0
            for other in "${!files[@]}"; do
                [[ ${other,,} == "${stem,,}${ext,,}" ]] && ((count++))
            done
            ((count == 1)) || continue
        fi
        _tiledit_name "$lead" "$folder$stem" "$limit"
    done
}

# Prints the name NAME after LEAD, if it has at most LIMIT bytes. Where the
# program still reads options, a name that starts with "-" is given as
# "./-name", so that it stays a name. fish (_TILEDIT_FISH) takes a leading
# "~" of any name it is given for a home folder and shows no name that
# begins with "./" here: it is given neither.
_tiledit_name() {
    local name=$2
    if [[ $options == yes && $name == -* ]]; then
        [[ -n ${_TILEDIT_FISH-} ]] && return 0
        name=./$name
    fi
    [[ -n ${_TILEDIT_FISH-} && $name == "~"* ]] && return 0
    [[ -n $3 ]] && ((${#name} > $3)) && return 0
    printf '%s%s\0\0' "$1" "$name"
}

# The command line up to the cursor as the shell will read it: the words
# before the one being completed, dequoted (WORDS), that word dequoted (CUR),
# the part of it that the completion replaces begins after KEPT (dequoted),
# inside a quote QUOTE (' or ") or none.
_tiledit_split() {
    local line=${COMP_LINE:0:COMP_POINT} c i word="" started="" breaks=${COMP_WORDBREAKS-$' \t\n"\'><=;|&(:'}
    WORDS=() KEPT="" QUOTE=""
    local kept_at=0
    for ((i = 0; i < ${#line}; i++)); do
        c=${line:i:1}
        if [[ $QUOTE == "'" ]]; then
            [[ $c == "'" ]] && QUOTE="" || word+=$c
        elif [[ $QUOTE == '"' ]]; then
            if [[ $c == '"' ]]; then
                QUOTE=""
            elif [[ $c == \\ && ${line:i+1:1} == [\$\`\"\\] ]]; then
                word+=${line:i+1:1}
                ((i++))
            else
                word+=$c
            fi
        elif [[ $c == [$' \t\n'] ]]; then
            [[ -n $started ]] && WORDS+=("$word")
            word="" started="" kept_at=0
        else
            started=yes
            if [[ $c == \\ ]]; then
                word+=${line:i+1:1}
                ((i++))
            elif [[ $c == [\'\"] ]]; then
                QUOTE=$c
                kept_at=${#word}
            else
                word+=$c
                [[ $breaks == *"$c"* ]] && kept_at=${#word}
            fi
        fi
    done
    CUR=$word
    KEPT=${word:0:kept_at}
}

# The text that replaces the word's end: the rest of CANDIDATE after KEPT,
# quoted for where the cursor is.
_tiledit_quote() {
    local rest=${1:${#KEPT}}
    case $QUOTE in
        "'") rest=${rest//\'/\'\\\'\'} ;;
        '"')
            rest=${rest//\\/\\\\} rest=${rest//\$/\\\$} rest=${rest//\`/\\\`} rest=${rest//\"/\\\"}
            # Where history expansion is on, it takes a "!" even inside
            # double quotes, and a backslash there would stay in the word:
            # as bash's own completion does, the "!" is quoted with a
            # backslash, outside the quotes.
            [[ $- == *H* ]] && rest=${rest//!/\"\\!\"} ;;
        *) [[ -n $rest ]] && printf -v rest '%q' "$rest" ;;
    esac
    REPLY=$rest
}

_tiledit_complete() {
    local WORDS CUR KEPT QUOTE REPLY candidate meaning
    _tiledit_split
    COMPREPLY=()
    ((${#WORDS[@]} > 0)) || return 0
    while IFS= read -r -d '' candidate && IFS= read -r -d '' meaning; do
        [[ $candidate == "$KEPT"* ]] || continue
        _tiledit_quote "$candidate"
        COMPREPLY+=("$REPLY")
    done < <(_tiledit_offer "${WORDS[0]##*/}" "$CUR" "${WORDS[@]:1}")
    # A folder is completed further: no space after it.
    if ((${#COMPREPLY[@]} == 1)) && [[ ${COMPREPLY[0]} == */ ]]; then
        compopt -o nospace 2>/dev/null
    fi
    return 0
}

complete -F _tiledit_complete tiledit pcx2btm set2png png2set btm2png png2btm palconv tilecheck btm2pcx set2pcx set2tsx
