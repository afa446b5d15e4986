#!/usr/bin/env bash
# Readers of an index while a build installs a new one: wordfind answers
# from the old index or the new one, never from a mix; it waits for an
# install under way; after an install that was killed between two renames
# wordfind and quarry refuse to answer until a build completes it. The
# renames are slowed by a preloaded stand-in for rename(2) (the test
# library slow_rename), so that readers and kills meet them.
. "$(dirname "$0")/script_support.bash"
. "$(dirname "$0")/readers_support.bash"
quarry=$build/quarry

cd "$scratch" || exit 1
: > noise.wds
for i in 1 2 3 4; do
  { echo "Part $i of the notes"; for k in $(seq 1 "$i"); do echo "define the term $k here"; done
    echo "###"; echo "Further notes $i"; echo "define once more"; } > "f$i.txt"
done
printf 'f1.txt\nf2.txt\nf3.txt\n' > a.lst
printf 'f4.txt\nf3.txt\nf2.txt\nf1.txt\n' > b.lst

# build LIST: a build whose renames are not slowed.
build_from() { "$wordcat" -q "$1" '###' IDX >/dev/null 2>&1 || fail "wordcat $1 failed"; }
answer() { "$wordfind" IDX define 2>&1; echo "status $?"; }

build_from b.lst
of_b=$(answer)
build_from a.lst
of_a=$(answer)
[ "$of_a" != "$of_b" ] || fail "the two lists give one answer"
case "$of_a$of_b" in *"status 0"*"status 0"*) ;; *) fail "no answers: $of_a / $of_b" ;; esac

# ---- readers looping during rebuilds that alternate the two lists -------
slow_build() { SLOW_RENAME_MS=15 LD_PRELOAD=$slow "$slowable_wordcat" -q "$1" '###' IDX >/dev/null 2>&1; }
readers_during 12 slow_build
answers=0 mixed=0
for f in answer.*; do
  answers=$((answers + 1))
  got=$(cat "$f")
  if [ "$got" != "$of_a" ] && [ "$got" != "$of_b" ]; then
    mixed=$((mixed + 1))
    [ "$mixed" -le 3 ] && fail "a reader got neither index's answer:
$got"
  fi
done
[ "$mixed" = 0 ] || fail "$mixed of $answers answers were neither index's"
[ "$answers" -gt 30 ] || fail "only $answers answers were read during the rebuilds"
rm -f answer.* stop

# ---- a reader during a live install waits for it --------------------------
# The index is a's; the slow build installs b's.
SLOW_RENAME_MS=300 LD_PRELOAD=$slow "$slowable_wordcat" -q b.lst '###' IDX >/dev/null 2>&1 &
builder=$!
pids+=($builder)
for _ in $(seq 1 500); do [ -e IDX.tmp ] && break; sleep 0.01; done
[ -e IDX.tmp ] || fail "the slow build's install mark never showed"
got=$(answer)
[ -e IDX.tmp ] && fail "wordfind answered while the install mark stood"
[ "$got" = "$of_b" ] || fail "a reader during a live install got:
$got"
wait "$builder" || fail "the slow build failed"
pids=()

# ---- an install killed between two renames -------------------------------
# The index is b's; the build installs a's and is killed, with its
# installer, once the first file is in place.
tbl_before=$(stat -c %i IDX.tbl)
setsid env SLOW_RENAME_MS=300 LD_PRELOAD="$slow" "$slowable_wordcat" -q a.lst '###' IDX >/dev/null 2>&1 &
builder=$!
pids+=($builder)
for _ in $(seq 1 500); do
  [ -e IDX.tmp ] && [ "$(stat -c %i IDX.tbl)" != "$tbl_before" ] && break
  sleep 0.01
done
kill -KILL -- "-$builder" 2>/dev/null
wait "$builder" 2>/dev/null
pids=()
if [ ! -e IDX.tmp ] || [ -e IDX.tbl.tmp ] || [ ! -e IDX.ALP.tmp ]; then
  fail "the kill did not fall between two renames: $(ls)"
fi
killed="an earlier build was killed while installing IDX: run wordcat again to finish it"
out=$("$wordfind" IDX define 2>"$scratch/err"); rc=$?
[ "$rc" = 2 ] || fail "wordfind on a killed install: status $rc"
[ -z "$out" ] || fail "wordfind on a killed install printed: $out"
[ "$(cat "$scratch/err")" = "wordfind: $killed" ] || fail "wordfind said: $(cat "$scratch/err")"
mkdir sub
out=$(cd sub && "$wordfind" -d .. IDX define 2>&1); rc=$?
[ "$rc" = 2 ] && [ "$out" = "wordfind: an earlier build was killed while installing ../IDX: run wordcat again to finish it" ] ||
  fail "wordfind -d on a killed install: status $rc, said: $out"
out=$("$quarry" IDX define </dev/null 2>&1); rc=$?
[ "$rc" = 2 ] || fail "quarry on a killed install: status $rc"
[ "$out" = "quarry: $killed" ] || fail "quarry said: $out"
# The next build completes the install, then makes its own index.
build_from b.lst
[ -e IDX.tmp ] && fail "the next build left the install mark"
[ "$(answer)" = "$of_b" ] || fail "after the next build wordfind answered: $(answer)"

exit $status
