#!/usr/bin/env bash
# quarry in a real terminal (tmux, 80x25): after a document was opened and
# searched in with S (the box accepted or only cancelled), Esc comes back
# to the list with the query in its field, and a letter typed then goes into
# the field; quarry does not end on it. The build folder is $1.
source "$(dirname "$0")/browse_tmux.bash"
QUARRY=$E2E_BUILD/quarry

cd "$E2E_TMP" || exit 1
printf 'Terms\nno warranty of any kind\ngiven as is\n' >terms.txt
printf 'Notes\nthe warranty ends\n' >notes.txt
printf 'terms.txt\nnotes.txt\n' >texts.lst
: >noise.wds
"$E2E_BUILD/wordcat" texts.lst none DOC >/dev/null 2>&1 || { echo "wordcat failed"; exit 1; }
e2e_start "$E2E_TMP"

# By case: the keys typed into the box of S in the document view (a search
# accepted, the box cancelled, a text typed then cancelled) and the letter
# typed back in the list (q ends quarry while the field is empty).
cases=(
  "accepted|g Enter|x"
  "cancelled|Escape|q"
  "typed and cancelled|g Escape|a"
)
for entry in "${cases[@]}"; do
  IFS='|' read -r name box_keys letter <<<"$entry"
  name="$name, then $letter"
  e2e_keys C-l
  e2e_type "$QUARRY DOC warranty; echo \"E\"\"ND=\$?\""
  e2e_keys Enter
  e2e_wait_text '2 documents' || { e2e_fail "$name: the list did not appear"; break; }
  e2e_keys Enter
  e2e_wait_text '[Esc]=List' || e2e_fail "$name: the document did not open"
  e2e_keys S
  e2e_wait_text 'Search for:' || e2e_fail "$name: S did not open the box"
  # shellcheck disable=SC2086
  e2e_keys $box_keys
  e2e_wait_stable
  e2e_keys Escape
  e2e_wait_text 'Words: warranty' || e2e_fail "$name: Esc did not come back to the list"
  e2e_type "$letter"
  e2e_wait_text "Words: warranty$letter" ||
    e2e_fail "$name: the letter did not go into the field"
  grep -qF 'END=' <(e2e_capture) && e2e_fail "$name: quarry ended on the letter"
  e2e_keys Escape
  e2e_wait_text 'END=0' || { e2e_fail "$name: Esc did not end quarry"; break; }
done
e2e_finish
