# bash completion for brackwell: sub-commands, their options (read from the command's own
# --help), layout names, the period forms, and the owner and property codes of the
# database that --data or --database on the same line names.

# Prints the words of standard input that begin with $1, quoted for the command line.
_brackwell_matching() {
    local word
    while IFS= read -r word; do
        [[ -n $word && $word == "$1"* ]] && printf '%q\n' "$word"
    done
}

_brackwell() {
    local program=${COMP_WORDS[0]} cur=${COMP_WORDS[COMP_CWORD]} command="" option="" i
    local -a location=()
    for ((i = 1; i < COMP_CWORD; i++)); do
        case ${COMP_WORDS[i]} in
            --data | --database | --home)
                location+=("${COMP_WORDS[i]}" "${COMP_WORDS[i + 1]}") ;;
        esac
        if [[ ${COMP_WORDS[i]} == -* ]]; then
            option=${COMP_WORDS[i]}
        elif [[ -z $command && ${COMP_WORDS[i - 1]} != --* ]]; then
            command=${COMP_WORDS[i]}
            option=""
        fi
    done
    # A word given after an option's value ends that option.
    if [[ -n $option && ${COMP_WORDS[COMP_CWORD - 1]} != "$option" && $option != --owner && $option != --property ]]; then
        option=""
    fi

    if [[ -z $command ]]; then
        mapfile -t COMPREPLY < <(printf '%s\n' statement summary list year-start depreciation settings demo --help \
            --version | _brackwell_matching "$cur")
        return
    fi
    if [[ $cur == -* ]]; then
        mapfile -t COMPREPLY < <("$program" "$command" --help 2>/dev/null |
            grep -oE '^ +(-h,)?--[a-z][-a-z]*' | sed 's/^ *\(-h,\)\?//' | _brackwell_matching "$cur")
        return
    fi
    case $option in
        --data | --home | --per-owner)
            mapfile -t COMPREPLY < <(compgen -d -- "$cur") ;;
        --database | --output)
            mapfile -t COMPREPLY < <(compgen -f -- "$cur") ;;
        --layout)
            mapfile -t COMPREPLY < <("$program" list layouts --codes "${location[@]}" 2>/dev/null |
                _brackwell_matching "$cur") ;;
        --owner)
            mapfile -t COMPREPLY < <("$program" list owners --codes "${location[@]}" 2>/dev/null |
                _brackwell_matching "$cur") ;;
        --property)
            mapfile -t COMPREPLY < <("$program" list properties --codes "${location[@]}" 2>/dev/null |
                _brackwell_matching "$cur") ;;
        --format)
            mapfile -t COMPREPLY < <(printf '%s\n' pdf png json txt csv | _brackwell_matching "$cur") ;;
        --method)
            mapfile -t COMPREPLY < <(printf '%s\n' SL DV | _brackwell_matching "$cur") ;;
        --quarter)
            mapfile -t COMPREPLY < <(printf '%s\n' "$(date +%Y)"-Q{1,2,3,4} | _brackwell_matching "$cur") ;;
        "")
            case $command in
                list) mapfile -t COMPREPLY < <(printf '%s\n' owners properties layouts | _brackwell_matching "$cur") ;;
                settings) mapfile -t COMPREPLY < <(printf '%s\n' get set Settings Configure apppath Networkable \
                    DatabaseLocation ReportLogo | _brackwell_matching "$cur") ;;
                demo) mapfile -t COMPREPLY < <(compgen -d -- "$cur") ;;
            esac ;;
    esac
}

complete -F _brackwell brackwell
