#!/usr/bin/env bash
# wordfind -n and -b place every hit where wordcat's scanner took it: on
# texts built to trip a byte-by-byte match (words after hyphens at every
# offset of a unit and of wordcat's read block, words cut at 18 characters,
# failed marker checks, all of it again past 1 MiB) every hit of every
# prefix is found and no text is taken for changed; a text with a line
# inserted at its top shows only the hits it still holds where the index
# says, with the note, whether or not its time shows the change (in the
# listing, -b, --vimgrep and --json alike; once for a text of two
# documents); texts that became a FIFO, a directory or a link to /dev/zero
# are named as not readable and nothing waits. The build folder is $1.
. "$(dirname "$0")/script_support.bash"
T=$'\t'
NOTE='the text has changed since it was indexed'

cd "$scratch" || exit 1
: >noise.wds
# index NAME MARKER FILE...: the files dated two minutes back, the index one.
index() {
  local name=$1 marker=$2
  shift 2
  touch -d '2 minutes ago' "$@"
  printf '%s\n' "$@" >"$name.lst"
  "$wordcat" -q "$name.lst" "$marker" "$name" </dev/null || fail "wordcat $name"
  touch -d '1 minute ago' "$name.ALP"
}

# ---- every hit found where the scanner took it ---------------------------------
# stress: 3,000 lines whose words fall on every offset of a unit and of a
# read block, then 1.2 MB of filler and the same lines past 1 MiB.
lines() {
  awk 'BEGIN { for (i = 0; i < 3000; i++) {
    printf "%*s", i % 53, "";
    printf "see-marmot%d over-the-top abcdefghijklmnopqrstuvwxyz #ab ##cd x#y end. U.S.A. exam-\n  ple\n", i % 7;
  } }'
}
{ lines; awk 'BEGIN { for (i = 0; i < 40000; i++) print "filler words, line " i }'; lines; } >stress.txt
index STRESS '##' stress.txt
prefixes=()
for p in a b c d e f g h i j k l m n o p q r s t u v w x y z 0 1 2 3 4 5 6 7 8 9 '@^@'; do prefixes+=("$p*"); done
"$wordfind" -n -o STRESS "${prefixes[@]}" >out.txt 2>err.txt || fail "every prefix: status $?"
grep -qF "$NOTE" err.txt && fail "every prefix: an unchanged text taken for changed"
want=$(awk -F'\t' '$1 != "" { n += $3 } END { print n + 0 }' out.txt)
got=$(grep -c "^$T" out.txt)
[ "$got" = "$want" ] && [ "$got" -gt 100000 ] || fail "every prefix: $got hit lines for $want hits"

# A word after a hyphen past 1 MiB.
awk 'BEGIN { for (i = 1; i <= 30000; i++) printf "filler line number %d of the text\n", i;
  print "see /usr/share/common-marmosets/x" }' >marmosets.txt
index M none marmosets.txt
"$wordfind" -n M marmosets >out.txt 2>err.txt || fail "marmosets: status $?"
[ "$(grep "^$T" out.txt)" = "${T}1048560${T}30001${T}MARMOSETS${T}see /usr/share/common-marmosets/x" ] ||
  fail "marmosets: $(cat out.txt)"
[ -s err.txt ] && fail "marmosets: $(cat err.txt)"

# ---- a line inserted at the top ---------------------------------------------------
printf 'The first line\nnothing here\nfindme at three\nfour\nand findme at five\n' >t.txt
index T none t.txt
"$wordfind" -n T findme >out.txt 2>err.txt || fail "unchanged: status $?"
[ "$(cat out.txt)" = "1${T}t.txt${T}2${T}The first line
${T}16${T}3${T}FINDME${T}findme at three
${T}48${T}5${T}FINDME${T}and findme at five" ] || fail "unchanged: $(cat out.txt)"
[ -s err.txt ] && fail "unchanged: $(cat err.txt)"

# check_changed WHAT: the listing holds the document, only hit lines that
# hold the word, and the note; -b gives a line that holds it, or none.
check_changed() {
  "$wordfind" -n T findme >out.txt 2>err.txt || fail "$1: status $?"
  grep -q "^1${T}t.txt${T}2${T}" out.txt || fail "$1: no document line: $(cat out.txt)"
  while IFS=$'\t' read -r _ line _ _; do
    sed -n "${line}p" t.txt | grep -qi findme || fail "$1: line $line shown, which lacks the word"
  done < <(grep "^$T" out.txt)
  [ "$(cat err.txt)" = "wordfind: t.txt: $NOTE" ] || fail "$1: note '$(cat err.txt)'"
  "$wordfind" -b T findme >out.txt 2>err.txt || fail "$1 -b: status $?"
  line=$(sed -n 's/^browse +\([0-9]*\) .*/\1/p' out.txt)
  [ -z "$line" ] || sed -n "${line}p" t.txt | grep -qi findme || fail "$1 -b: $(cat out.txt)"
  [ "$(cat err.txt)" = "wordfind: t.txt: $NOTE" ] || fail "$1 -b: note '$(cat err.txt)'"
  # --vimgrep and --json -n place their hits as -n does.
  "$wordfind" --vimgrep T findme >out.txt 2>err.txt || fail "$1 --vimgrep: status $?"
  while IFS=: read -r _ line _ _; do
    sed -n "${line}p" t.txt | grep -qi findme || fail "$1 --vimgrep: line $line lacks the word"
  done <out.txt
  [ "$(cat err.txt)" = "wordfind: t.txt: $NOTE" ] || fail "$1 --vimgrep: note '$(cat err.txt)'"
  "$wordfind" --json -n T findme >out.txt 2>err.txt || fail "$1 --json: status $?"
  for line in $(grep -o '"line":[0-9]*' out.txt | cut -d: -f2); do
    sed -n "${line}p" t.txt | grep -qi findme || fail "$1 --json: line $line lacks the word"
  done
  grep -q '"line":null' out.txt && fail "$1 --json: a hit not placed is listed: $(cat out.txt)"
  [ "$(cat err.txt)" = "wordfind: t.txt: $NOTE" ] || fail "$1 --json: note '$(cat err.txt)'"
}
{ echo 'a line of forty bytes put at the top ...'; printf 'The first line\nnothing here\nfindme at three\nfour\nand findme at five\n'; } >t.txt
check_changed "inserted line"
touch -d '2 minutes ago' t.txt
check_changed "inserted line, the time as before"

# ---- two documents of one changed text: one note for the text ---------------------
printf 'First doc\nfindme one\nxxsep\nSecond doc\nfindme two\n' >two.txt
index TWO XXSEP two.txt
[ "$("$wordfind" -c TWO findme)" = 2 ] || fail "two documents: not two"
{ echo 'a line put at the top'; printf 'First doc\nfindme one\nxxsep\nSecond doc\nfindme two\n'; } >two.txt
# (Without -r the listing and --json print the two documents in parts of
# their own.)
for option in -n -b --vimgrep --json; do
  for order in -r ''; do
    # shellcheck disable=SC2086
    "$wordfind" $option -n $order TWO findme >out.txt 2>err.txt || fail "two $option $order: status $?"
    [ "$(cat err.txt)" = "wordfind: two.txt: $NOTE" ] || fail "two $option $order: notes '$(cat err.txt)'"
  done
done

# ---- texts that are no longer regular files ----------------------------------------
for t in pipe folder zero; do printf 'Title\nfindme\n' >"$t.txt"; done
index GONE none pipe.txt folder.txt zero.txt
rm pipe.txt folder.txt zero.txt
mkfifo pipe.txt
mkdir folder.txt
ln -s /dev/zero zero.txt
for option in -n -b; do
  timeout 10 "$wordfind" "$option" GONE findme >out.txt 2>err.txt
  rc=$?
  [ "$rc" = 0 ] || fail "gone $option: status $rc"
  for t in pipe folder zero; do
    grep -qF "wordfind: $t.txt: cannot read the text file: not a regular file" err.txt ||
      fail "gone $option: no note for $t.txt: $(cat err.txt)"
  done
  grep -qF "$NOTE" err.txt && fail "gone $option: taken for changed"
done
exit $status
