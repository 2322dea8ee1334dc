# bash completion for scrivel-cli                                  -*- shell-script -*-
# SPDX-License-Identifier: GPL-3.0-or-later

_scrivel_cli()
{
    local cur prev words cword
    _init_completion || return

    local commands="version encrypt-text decrypt-text encrypt decrypt encrypt-folder
        decrypt-folder registry"
    local command="" i
    for ((i = 1; i < cword; i++)); do
        case ${words[i]} in
            -q | --quiet) ;;
            -*) ;;
            *)
                command=${words[i]}
                break
                ;;
        esac
    done

    if [[ -z $command ]]; then
        COMPREPLY=($(compgen -W "$commands --help --version -V --quiet" -- "$cur"))
        return
    fi

    # After "--" every word is a file.
    for ((i = i + 1; i < cword; i++)); do
        if [[ ${words[i]} == -- ]]; then
            _filedir
            return
        fi
    done

    case $prev in
        --level)
            COMPREPLY=($(compgen -W "strong high moderate" -- "$cur"))
            return
            ;;
        --password-file | -o)
            _filedir
            return
            ;;
        --output-dir)
            _filedir -d
            return
            ;;
    esac

    local options="--help --quiet --"
    case $command in
        encrypt-text) options+=" --level --password-file" ;;
        decrypt-text) options+=" --allow-costly-kdf --password-file -o --output-dir" ;;
        encrypt) options+=" --level --camouflage --wipe --password-file --output-dir" ;;
        decrypt) options+=" --allow-costly-kdf --password-file --output-dir" ;;
        encrypt-folder) options+=" --subfolders --level --camouflage --wipe --password-file" ;;
        decrypt-folder) options+=" --subfolders --allow-costly-kdf --password-file" ;;
        version | registry) options="--help" ;;
    esac
    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W "$options" -- "$cur"))
        return
    fi
    case $command in
        decrypt-text) _filedir vlt ;;
        decrypt) _filedir vbn ;;
        encrypt-folder | decrypt-folder) _filedir -d ;;
        version | registry) ;;
        *) _filedir ;;
    esac
} && complete -F _scrivel_cli scrivel-cli
