#!/usr/bin/env bash
# The README's recipe for listing every text file under a folder, run as
# the README gives it on a small tree: every plain-text file is listed
# whatever its name (a Latin-1 text too), binary and empty files are not,
# a path with a blank is left out and named on standard error, and wordcat
# builds an index from the list.
. "$(dirname "$0")/script_support.bash"

awk '/^### Listing every text file under a folder/ { inside = 1; next }
     inside && /^```/ { if (fence++) exit; next }
     inside && fence { print }' "$top/README.md" > "$scratch/recipe.sh"
grep -q '^dir=' "$scratch/recipe.sh" || { echo "FAIL: README.md has no list recipe with dir="; exit 1; }

tree=$scratch/notes
mkdir -p "$tree/deep/er"
printf 'plain words here\n' > "$tree/a.txt"
printf 'a readme without an ending\n' > "$tree/README"
printf 'caf\xe9 au lait\n' > "$tree/deep/latin1.md"
printf 'notes in a deep folder\n' > "$tree/deep/er/notes.org"
printf 'an image\0\1\2' > "$tree/picture.png"
: > "$tree/empty.txt"
printf 'a name with a blank\n' > "$tree/deep/my notes.txt"

cd "$scratch" || exit 1
sed "s|^dir=.*|dir=$tree|" recipe.sh > run.sh
LC_ALL=C.UTF-8 bash run.sh 2> said.txt || fail "the recipe failed: $(cat said.txt)"
want="$tree/README
$tree/a.txt
$tree/deep/er/notes.org
$tree/deep/latin1.md"
[ "$(cat texts.lst)" = "$want" ] || fail "texts.lst holds
$(cat texts.lst)
expected
$want"
grep -qF "left out, a blank in its path: $tree/deep/my notes.txt" said.txt ||
  fail "the blank path is not named: '$(cat said.txt)'"

: > noise.wds
"$build/wordcat" -q texts.lst none NOTES < /dev/null > console.txt 2>&1 ||
  fail "wordcat refused the list: $(cat console.txt)"
[ "$("$build/wordfind" -c NOTES 'notes' 2>/dev/null)" = 1 ] || fail "wordfind does not find NOTES"
exit $status
