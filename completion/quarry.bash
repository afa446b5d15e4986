# Completion for wordcat, wordfind, browse and quarry in bash: options,
# the folder of -d, index names (NAME of a NAME.ALP, or of a set's NAME.set,
# in the folder the index is read from) and file names where a program
# takes a file. `make install` puts it where bash-completion loads it on
# demand, under each program's name; without bash-completion, source it
# from ~/.bashrc:  . PREFIX/share/bash-completion/completions/wordfind
# It needs nothing but bash 4 (compgen, compopt).

# The index names in folder $1 ("" for here) that begin with $2, one a line.
_quarry_index_names() {
  local dir=${1:-.} file name
  for file in "$dir"/*.ALP "$dir"/*.set; do
    [[ -e $file ]] || continue
    name=${file##*/}
    name=${name%.*}
    [[ $name == "$2"* ]] && printf '%s\n' "$name"
  done | sort -u
}

# COMPREPLY from the lines of standard input.
_quarry_reply() {
  local line
  COMPREPLY=()
  while IFS= read -r line; do COMPREPLY+=("$line"); done
}

# COMPREPLY: the files, or (with -d) the folders, that begin with $2.
_quarry_files() {
  compopt -o filenames 2>/dev/null
  _quarry_reply < <(compgen "${1:--f}" -- "$2")
}

# Sets _quarry_count to the operand the word being completed is (0 for
# the first), given the options of the command line that take a value (the
# words in $1), and _quarry_dir to the folder given with -d, if any.
_quarry_operand() {
  local takes=" $1 " i word count=0 done=0
  _quarry_dir=
  for ((i = 1; i < COMP_CWORD; i++)); do
    word=${COMP_WORDS[i]}
    if ((done)) || [[ $word != -* || $word == - ]]; then
      count=$((count + 1))
    elif [[ $word == -- ]]; then
      done=1
    elif [[ $takes == *" $word "* ]]; then
      [[ $word == -d ]] && _quarry_dir=${COMP_WORDS[i + 1]}
      i=$((i + 1))
    elif [[ $word == -d?* ]]; then
      _quarry_dir=${word#-d}
    fi
  done
  _quarry_count=$count
}

_quarry_wordfind() {
  local _quarry_count _quarry_dir
  local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD - 1]}
  case $prev in
    -d) _quarry_files -d "$cur"; return ;;
    --path) COMPREPLY=(); return ;;
  esac
  if [[ $cur == -* ]]; then
    _quarry_reply < <(compgen -W '-o -r -n -b -c -l -d --json --vimgrep --path --help --version --' -- "$cur")
    return
  fi
  _quarry_operand "-d --path"
  if ((_quarry_count == 0)); then
    _quarry_reply < <(_quarry_index_names "$_quarry_dir" "$cur")
  else
    COMPREPLY=()  # the words to look up
  fi
}

_quarry_quarry() {
  local _quarry_count _quarry_dir
  local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD - 1]}
  if [[ $prev == -d ]]; then
    _quarry_files -d "$cur"
    return
  fi
  if [[ $cur == -* ]]; then
    _quarry_reply < <(compgen -W '-d --help --version --' -- "$cur")
    return
  fi
  _quarry_operand "-d"
  if ((_quarry_count == 0)); then
    _quarry_reply < <(_quarry_index_names "$_quarry_dir" "$cur")
  else
    COMPREPLY=()
  fi
}

_quarry_wordcat() {
  local _quarry_count _quarry_dir
  local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD - 1]}
  if [[ $prev == -j ]]; then
    _quarry_reply < <(compgen -W '1 2 3 4 5 6 7 8' -- "$cur")
    return
  fi
  _quarry_operand "-j"
  if [[ $cur == -* ]] && ((_quarry_count == 0)); then
    _quarry_reply < <(compgen -W '-q --quiet --progress -j --update --plan --adopt --help --version --' -- "$cur")
    return
  fi
  case $_quarry_count in
    0) _quarry_files -f "$cur" ;;                                     # the list of files
    1) _quarry_reply < <(compgen -W 'none' -- "$cur") ;;              # a marker no word matches
    2) _quarry_reply < <(_quarry_index_names "" "$cur") ;;            # rebuild an index of here
    *) COMPREPLY=() ;;
  esac
}

_quarry_browse() {
  local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD - 1]}
  case $prev in
    -p) COMPREPLY=(); return ;;
    -t) _quarry_reply < <(compgen -W '2 4 8' -- "$cur"); return ;;
  esac
  if [[ $cur == -* ]]; then
    _quarry_reply < <(compgen -W '-p -u -t -a --help --version --' -- "$cur")
    return
  fi
  _quarry_files -f "$cur"
}

complete -F _quarry_wordfind wordfind
complete -F _quarry_quarry quarry
complete -F _quarry_wordcat wordcat
complete -F _quarry_browse browse
