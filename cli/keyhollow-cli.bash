# bash completion for keyhollow-cli                                    -*- shell-script -*-

_keyhollow_cli()
{
    local cur prev words cword
    _init_completion || return

    local commands="ls show add edit rm generate totp categories backup passwd import export health help"
    local global="--vault --password-fd --no-color --help --version"

    case $prev in
        --vault)
            _filedir khw
            return
            ;;
        --breaches)
            _filedir
            return
            ;;
        --password-fd | --length | --generate | --username | --url | --category | --notes | --title)
            return
            ;;
        --field)
            COMPREPLY=($(compgen -W "title username password url category notes otp modified" -- "$cur"))
            return
            ;;
    esac

    # The command is the first word that is neither an option nor an option's value.
    local i command=""
    for ((i = 1; i < cword; i++)); do
        case ${words[i]} in
            --vault | --password-fd | --field | --category | --username | --url | --notes | --title | --length | --breaches)
                ((i++))
                ;;
            -*) ;;
            *)
                command=${words[i]}
                break
                ;;
        esac
    done

    if [[ -z $command ]]; then
        if [[ $cur == -* ]]; then
            COMPREPLY=($(compgen -W "$global --json" -- "$cur"))
        else
            COMPREPLY=($(compgen -W "$commands" -- "$cur"))
        fi
        return
    fi

    local options=""
    case $command in
        ls) options="--category --json" ;;
        show) options="--field --json" ;;
        add) options="--username --url --category --notes --password --generate --no-symbols" ;;
        edit) options="--title --username --url --category --notes --password --generate --no-symbols" ;;
        rm) options="--yes" ;;
        generate) options="--length --no-symbols" ;;
        categories) options="--json" ;;
        health) options="--breaches --json" ;;
        help)
            COMPREPLY=($(compgen -W "$commands" -- "$cur"))
            return
            ;;
        backup)
            [[ $cur != -* ]] && _filedir khw
            ;;
        import | export)
            [[ $cur != -* ]] && _filedir csv
            ;;
    esac
    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W "$options $global" -- "$cur"))
    fi
} &&
    complete -F _keyhollow_cli keyhollow-cli

# ex: filetype=sh
