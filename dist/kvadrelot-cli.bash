# bash completion for kvadrelot-cli
_kvadrelot_cli() {
  local cur prev words cword
  _init_completion -n = || return

  local names="win koi dos iso mac cp1251 windows-1251 koi8-r cp866 ibm866 iso-8859-5 maccyrillic"
  local command="" i
  for ((i = 1; i < cword; i++)); do
    case "${words[i]}" in
      detect | decode | recode | list) command=${words[i]}; break ;;
    esac
  done
  if [[ -z $command ]]; then
    COMPREPLY=($(compgen -W "detect decode recode list --help --version" -- "$cur"))
    return
  fi

  case "$prev" in
    --to | --from) COMPREPLY=($(compgen -W "$names utf8 utf-8" -- "$cur")); return ;;
    --method) COMPREPLY=($(compgen -W "best classic" -- "$cur")); return ;;
    --depth) COMPREPLY=($(compgen -W "1 2 3 4 5 6 7 8 9 10" -- "$cur")); return ;;
    --grade) COMPREPLY=($(compgen -W "0 1 2 3 4" -- "$cur")); return ;;
    -j | --jobs | --include | --time-limit) return ;;
    -O | --output-dir) _filedir -d; return ;;
    -o | --output) _filedir; return ;;
  esac

  local classic="--time-limit --depth --grade --case-sensitive --no-case-sensitive --lexicon --no-lexicon --limit --no-limit"
  local opts="--help"
  case "$command" in
    detect) opts+=" --json -r --recursive --include $classic" ;;
    decode) opts+=" -o --output -O --output-dir --in-place --backup --backup= -j --jobs -r --recursive --include
                  --to --lossy --method $classic" ;;
    recode) opts+=" -o --output --from --to --lossy" ;;
    list) opts="--help" ;;
  esac
  if [[ $cur == -* ]]; then
    COMPREPLY=($(compgen -W "$opts" -- "$cur"))
    [[ ${COMPREPLY-} == *= ]] && compopt -o nospace
    return
  fi
  [[ $command != list ]] && _filedir
}
complete -F _kvadrelot_cli kvadrelot-cli
