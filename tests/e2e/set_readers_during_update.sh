#!/usr/bin/env bash
# Readers of an index set while wordcat --update changes it: every answer
# wordfind gives is the old set's or the new set's, never a mix and never
# an error, while updates alternate two lists (members are added, merged
# and removed under the readers). The member builds' renames are slowed by
# a preloaded stand-in for rename(2) (the test library slow_rename), so
# that the readers meet the updates at every step.
. "$(dirname "$0")/script_support.bash"
. "$(dirname "$0")/readers_support.bash"

cd "$scratch" || exit 1
: > noise.wds
mkdir texts
for i in 1 2 3 4 5; do
  { echo "Part $i of the notes"; for k in $(seq 1 "$i"); do echo "define the term $k here"; done
    echo "###"; echo "Further notes $i"; echo "define once more"; } > "texts/f$i.txt"
done
printf 'texts/f1.txt\ntexts/f2.txt\ntexts/f3.txt\n' > a.lst
printf 'texts/f4.txt\ntexts/f3.txt\ntexts/f5.txt\ntexts/f1.txt\n' > b.lst

update_from() { "$wordcat" -q --update "$1" '###' S >/dev/null 2>&1 || fail "wordcat --update $1 failed"; }
# The files holding the word, and the documents: what no set layout changes.
answer() {
  "$wordfind" -l S define 2>&1 | sort; echo "status ${PIPESTATUS[0]}"
  "$wordfind" -c S define 2>&1; echo "status $?"
}

update_from b.lst
of_b=$(answer)
update_from a.lst
of_a=$(answer)
[ "$of_a" != "$of_b" ] || fail "the two lists give one answer"
case "$of_a$of_b" in *"status 0"*"status 0"*) ;; *) fail "no answers: $of_a / $of_b" ;; esac

slow_update() { SLOW_RENAME_MS=10 LD_PRELOAD=$slow "$slowable_wordcat" -q --update "$1" '###' S >/dev/null 2>&1; }
readers_during 12 slow_update
answers=0 mixed=0
for f in answer.*; do
  answers=$((answers + 1))
  # -l and -c are two runs: each must be one set's, the pair may straddle an update.
  got_files=$(sed -n '1,/^status/p' "$f")
  got_count=$(sed -n '/^status/,$p' "$f" | tail -n +2)
  want_files_a=$(echo "$of_a" | sed -n '1,/^status/p')
  want_files_b=$(echo "$of_b" | sed -n '1,/^status/p')
  want_count_a=$(echo "$of_a" | sed -n '/^status/,$p' | tail -n +2)
  want_count_b=$(echo "$of_b" | sed -n '/^status/,$p' | tail -n +2)
  if { [ "$got_files" != "$want_files_a" ] && [ "$got_files" != "$want_files_b" ]; } ||
     { [ "$got_count" != "$want_count_a" ] && [ "$got_count" != "$want_count_b" ]; }; then
    mixed=$((mixed + 1))
    [ "$mixed" -le 3 ] && fail "a reader got neither set's answer:
$(cat "$f")"
  fi
done
[ "$mixed" = 0 ] || fail "$mixed of $answers answers were neither set's"
[ "$answers" -gt 20 ] || fail "only $answers answers were read during the updates"
exit $status
