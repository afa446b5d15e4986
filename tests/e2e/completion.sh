#!/usr/bin/env bash
# The shell completion of completion/: the bash script loads, registers
# the four programs, and completes options, -d's folder, index names (of
# NAME.ALP and NAME.set, in the -d folder when one is given) and files, as
# compgen drives it; the zsh script is read by zsh where zsh is installed.
set -u
top=$(cd "$(dirname "$0")/../.." && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
status=0
fail() { echo "FAIL: $*"; status=1; }

# shellcheck source=/dev/null
. "$top/completion/quarry.bash" || fail "the bash script does not load"
for program in wordcat wordfind browse quarry; do
  complete -p "$program" > /dev/null 2>&1 || fail "no completion for $program"
done

cd "$scratch" || exit 1
: > LAWS.ALP; : > LAWS.BIN; : > LETTERS.ALP; : > ALL.set; : > notes.txt; : > list.lst
mkdir -p idx/deep; : > idx/OTHER.ALP; : > idx/LIB.set

# What completing the last word of a command line offers, sorted, one
# line; a command line that ends in a blank completes an empty word.
complete_line() {
  local line=$1
  read -r -a COMP_WORDS <<< "$line"
  [[ $line == *' ' ]] && COMP_WORDS+=("")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMPREPLY=()
  local function
  function=$(complete -p "${COMP_WORDS[0]}" | sed 's/.*-F \([^ ]*\).*/\1/')
  "$function" "${COMP_WORDS[0]}" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
  printf '%s\n' "${COMPREPLY[@]}" | sort | paste -sd' '
}

while IFS='|' read -r line want; do
  [ -z "$line" ] && continue
  got=$(complete_line "$line")
  [ "$got" = "$want" ] || fail "'$line': got '$got', want '$want'"
done <<'CASES'
wordfind |ALL LAWS LETTERS
wordfind L|LAWS LETTERS
wordfind -r L|LAWS LETTERS
wordfind -d idx |LIB OTHER
wordfind -didx O|OTHER
wordfind --path 'l*' L|LAWS LETTERS
wordfind LAWS |
wordfind --js|--json
wordfind --v|--version --vimgrep
wordfind -d i|idx
wordfind -d idx/|idx/deep
quarry |ALL LAWS LETTERS
quarry -d idx L|LIB
quarry LAWS wor|
quarry --|-- --help --version
wordcat --pr|--progress
wordcat --up|--update
wordcat l|list.lst
wordcat list.lst |none
wordcat -q list.lst none L|LAWS LETTERS
wordcat -j |1 2 3 4 5 6 7 8
browse n|notes.txt
browse -|-- --help --version -a -p -t -u
browse -p |
CASES

if command -v zsh > /dev/null; then
  zsh -n "$top/completion/_quarry" || fail "zsh does not read _quarry"
fi
exit $status
