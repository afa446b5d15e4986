#!/usr/bin/env bash
# quarry's editor key in a real terminal (tmux, 80x25): F4 in the list and
# v in a document run $VISUAL (a stub that records its arguments and the
# terminal modes it was given, shows a line and waits for Enter) with
# +LINE FILE of the current hit; the shell's screen and modes are the
# editor's while it runs, and quarry's screen comes back whole after it.
# An editor that fails leaves a note on the status row. The build folder
# is $1.
source "$(dirname "$0")/browse_tmux.bash"
QUARRY=$E2E_BUILD/quarry

cd "$E2E_TMP" || exit 1
printf 'Terms\nno warranty of any kind\ngiven as is\n' >terms.txt
printf 'Notes\nthe warranty ends\nof a kind too\n' >notes.txt
printf 'terms.txt\nnotes.txt\n' >texts.lst
: >noise.wds
"$E2E_BUILD/wordcat" texts.lst none DOC >/dev/null 2>&1 || { echo "wordcat failed"; exit 1; }
cat >stub.sh <<'STUB'
#!/bin/sh
printf '%s\n' "$@" >args.txt
stty -g >modes.editor
echo "STUB EDITOR: press Enter"
read -r answer
exit 0
STUB
chmod +x stub.sh
e2e_start "$E2E_TMP"

e2e_keys C-l
e2e_type "stty -g >modes.shell"
e2e_keys Enter
sleep 0.3

# By case: the query, the keys that reach the editor, and the arguments
# it is to get.
cases=(
  "F4 in the list|kind|F4|+2 terms.txt"
  "F4 on the second row|warranty ends|F4|+2 notes.txt"
  "v in a document|kind|Down Enter v|+3 notes.txt"
)
for entry in "${cases[@]}"; do
  IFS='|' read -r name query keys want <<<"$entry"
  rm -f args.txt modes.editor
  e2e_keys C-l
  e2e_type "VISUAL='./stub.sh --flag' $QUARRY -d . DOC $query; echo \"E\"\"ND=\$?\""
  e2e_keys Enter
  e2e_wait_text 'Words:' || { e2e_fail "$name: quarry did not start"; break; }
  e2e_wait_text 'hit' || e2e_fail "$name: the list did not appear"
  before=$(e2e_capture)
  # shellcheck disable=SC2086
  e2e_keys $keys
  e2e_wait_text 'STUB EDITOR' || { e2e_fail "$name: the editor did not run"; continue; }
  grep -qF 'Words:' <(e2e_capture) && e2e_fail "$name: quarry's screen stayed up under the editor"
  got=$(tr '\n' ' ' <args.txt | sed 's/ $//')
  [ "$got" = "--flag $want" ] || e2e_fail "$name: the editor got '$got', expected '--flag $want'"
  cmp -s modes.shell modes.editor || e2e_fail "$name: the editor did not get the shell's modes"
  e2e_keys Enter
  if [ "$keys" = F4 ]; then
    e2e_wait_text 'Words:' || { e2e_fail "$name: quarry did not come back"; continue; }
    [ "$(e2e_capture)" = "$before" ] || e2e_fail "$name: the list did not come back as it was"
  else
    e2e_wait_text 'notes.txt, line 3' || e2e_fail "$name: the document did not come back"
    e2e_keys Escape
    e2e_wait_text 'Words:' || e2e_fail "$name: Esc did not come back to the list"
  fi
  e2e_keys Escape
  e2e_wait_text 'END=0' || e2e_fail "$name: quarry did not end with status 0"
done

# An editor that fails: a note, the screen as it was otherwise.
e2e_keys C-l
e2e_type "VISUAL=false $QUARRY DOC kind; echo \"E\"\"ND=\$?\""
e2e_keys Enter
e2e_wait_text '2 documents, 2 hits' || e2e_fail "failing editor: the list did not appear"
e2e_keys F4
e2e_wait_text "The editor 'false' ended with status 1" || e2e_fail "failing editor: no note"
e2e_snap
e2e_expect_text 1 "│ Words: kind" 0
e2e_expect_text 4 "│     1  terms.txt" 0
e2e_keys Down
e2e_wait_text '2 documents, 2 hits' || e2e_fail "failing editor: the note did not give way"
e2e_keys Escape
e2e_wait_text 'END=0' || e2e_fail "failing editor: quarry did not end with status 0"
e2e_finish
