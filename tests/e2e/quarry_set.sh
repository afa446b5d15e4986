#!/usr/bin/env bash
# quarry over an index set that wordcat --update keeps, in a real terminal
# (tmux, 80x25): the set is shown as one index (the list of a query the
# same as over one plain index of its live files), an update committed
# while quarry shows the set is noted in the status row at the next
# look-up while the set opened stays on screen; a damaged member or a
# missing catalogue ends quarry with status 2 and the message naming it.
# The build folder is $1.
source "$(dirname "$0")/browse_tmux.bash"
QUARRY=$E2E_BUILD/quarry
WORDCAT=$E2E_BUILD/wordcat

cd "$E2E_TMP" || exit 1
: >noise.wds
mkdir texts
printf 'The Harbour Log\nboats came in late\n###\nStorm Warning\nthe harbour wall held\n' >texts/harbour.txt
printf 'Orchard Notes\napples and harbour pears\n' >texts/orchard.txt
printf 'Mill Pond\nno boats here\n' >texts/mill.txt
printf 'texts/harbour.txt\ntexts/orchard.txt\n' >a.lst
printf 'texts/harbour.txt\ntexts/orchard.txt\ntexts/mill.txt\n' >b.lst
"$WORDCAT" -q --update a.lst '###' S >/dev/null 2>&1 || { echo "wordcat --update failed"; exit 1; }
"$WORDCAT" -q a.lst '###' PLAIN >/dev/null 2>&1 || { echo "wordcat failed"; exit 1; }
e2e_start "$E2E_TMP"

# The list rows of the screen now.
list_rows() { e2e_capture | sed -n '5,15p'; }

e2e_run_line "$QUARRY" PLAIN harbour
e2e_wait_text '3 documents, 3 hits' || e2e_fail "the plain index did not list the query"
plain_rows=$(list_rows)
e2e_keys Escape
e2e_wait_text "RC$E2E_RUNS=" || e2e_fail "quarry PLAIN did not end"

e2e_run_line "$QUARRY" S harbour
e2e_wait_text '3 documents, 3 hits' || e2e_fail "the set did not list the query"
[ "$(list_rows)" = "$plain_rows" ] || e2e_fail "the set's list differs from the plain index's:
$(list_rows)
---
$plain_rows"
# An update while the set is shown: the next look-up notes it and still
# shows the set opened (mill.txt is not in it).
"$WORDCAT" -q --update b.lst '###' S >/dev/null 2>&1 || e2e_fail "the second update failed"
e2e_type " boats"
e2e_wait_text 'set updated on disk: reopen quarry' || e2e_fail "no note of the update"
e2e_capture | grep -q 'mill.txt' && e2e_fail "the new set's file is shown"
e2e_keys Escape
e2e_expect_status 0 "Esc over a set"

# A damaged member, a missing catalogue: status 2 and the message.
member=$(ls -d S.set/m* | head -n 1)
cp "$member/member.BIN" kept.BIN
head -c 3 kept.BIN >"$member/member.BIN"
"$QUARRY" S harbour </dev/null >out.txt 2>err.txt
[ $? -eq 2 ] || e2e_fail "a damaged member: status not 2"
grep -q "^quarry: set member $member: " err.txt || e2e_fail "a damaged member: '$(cat err.txt)'"
cp kept.BIN "$member/member.BIN"
mv S.set/catalogue.db kept.db
"$QUARRY" S harbour </dev/null >out.txt 2>err.txt
[ $? -eq 2 ] || e2e_fail "a missing catalogue: status not 2"
grep -q 'catalogue.db' err.txt || e2e_fail "a missing catalogue: '$(cat err.txt)'"
e2e_finish
