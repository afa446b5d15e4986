#!/usr/bin/env bash
# wordcat --update --plan, the printed commands run by xargs -P 4, then
# --update --adopt: the members are those a local --update builds, byte for
# byte, step by step; a member whose build did not run is named and left
# out of the commit, and the next plan builds it.
. "$(dirname "$0")/script_support.bash"

for side in local planned; do
  mkdir -p "$scratch/$side/t"
  : > "$scratch/$side/noise.wds"
done
text() {  # SIDE NAME VERSION
  printf 'alpha %sword version%s common text\nsecond line\n' "$2" "$3" > "$scratch/$1/t/$2"
}
add() {  # NAME...: the texts on both sides, and the list
  for name in "$@"; do
    for side in local planned; do
      text $side "$name" 1
      echo "t/$name" >> "$scratch/$side/list"
    done
  done
}
update_both() {  # STEP
  (cd "$scratch/local" && "$wordcat" -q --update list none S > console.txt 2>&1) ||
    fail "$1: the local update failed: $(cat "$scratch/local/console.txt")"
  (cd "$scratch/planned" && "$wordcat" --update --plan list none S > plan.txt 2> plan.err) ||
    fail "$1: --plan failed: $(cat "$scratch/planned/plan.txt" "$scratch/planned/plan.err")"
  (cd "$scratch/planned" && xargs -P 4 -I{} sh -c {} < plan.txt) || fail "$1: a planned build failed"
  (cd "$scratch/planned" && "$wordcat" -q --update --adopt list none S > adopt.txt 2>&1) ||
    fail "$1: --adopt failed: $(cat "$scratch/planned/adopt.txt")"
  same "$1"
}
same() {  # STEP: the members of both sides, in the set's order, are the same files
  local a b i
  a=($(cd "$scratch/local/S.set" && ls -d m*))
  b=($(cd "$scratch/planned/S.set" && ls -d m*))
  [ "${#a[@]}" = "${#b[@]}" ] || fail "$1: members '${a[*]}' locally, '${b[*]}' planned"
  for i in "${!a[@]}"; do
    for file in member.ALP member.BIN member.TIB member.tbl member.sec member.lst; do
      cmp -s "$scratch/local/S.set/${a[$i]}/$file" "$scratch/planned/S.set/${b[$i]}/$file" ||
        fail "$1: ${a[$i]}/$file differs from ${b[$i]}/$file"
    done
  done
}

add a b c
update_both "first update"
add d e
update_both "two added"
add f
update_both "one added"
# Changed noise words rebuild every member: one plan of several members.
for side in local planned; do echo common > "$scratch/$side/noise.wds"; done
update_both "noise words changed"
count=$(wc -l < "$scratch/planned/plan.txt")
[ "$count" -ge 3 ] || fail "the rebuild planned $count members, not 3 or more"
grep -q '^cd /.*/S.set/m[0-9]* && .*wordcat.* -q -j 1 -- member.lst none member > member.out 2>&1$' \
  "$scratch/planned/plan.txt" || fail "a planned command is not as documented: $(head -1 "$scratch/planned/plan.txt")"
"$wordfind" -d "$scratch/planned/S.set/$(cd "$scratch/planned/S.set" && ls -d m* | head -1)" member common \
  > /dev/null 2>&1 && fail "a noise word is still found"

# A member whose build did not run: named, left out, built by the next plan.
add g h
cd "$scratch/planned" || exit 1
"$wordcat" --update --plan list none S > plan.txt 2> plan.err || fail "--plan failed"
"$wordcat" -q --update --adopt list none S > adopt.txt 2>&1 && fail "--adopt of an unbuilt member succeeded"
grep -q 'ERROR -- member S.set/m[0-9]* left out: ' adopt.txt || fail "the unbuilt member is not named: $(cat adopt.txt)"
"$wordcat" --update --plan list none S > plan.txt 2> plan.err || fail "the second --plan failed"
[ "$(wc -l < plan.txt)" -eq 1 ] || fail "the second plan holds $(wc -l < plan.txt) members"
xargs -P 4 -I{} sh -c {} < plan.txt || fail "the second planned build failed"
"$wordcat" -q --update --adopt list none S > adopt.txt 2>&1 || fail "the second --adopt failed: $(cat adopt.txt)"
(cd "$scratch/local" && "$wordcat" -q --update list none S) || fail "the local update failed"
"$wordfind" -l -d "$scratch/planned/S.set/$(ls -d S.set/m* | tail -1 | sed 's|S.set/||')" member hword \
  > found.txt 2>&1 || fail "h is not found in the newest member: $(cat found.txt)"
# The same files, though built in two steps: the members match again.
same "after the left-out member"
exit $status
