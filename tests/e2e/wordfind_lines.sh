#!/usr/bin/env bash
# wordfind -n and -b on the sample texts. Every hit line's number and text
# are grep -n's for its word, and for a plain word wordfind -n names the
# same lines as grep -n -i -w; every command line of -b, run by the shell,
# hands browse "+N -p WORD FILE" with the line of the document's first hit,
# also for file names the shell would break apart.
. "$(dirname "$0")/script_support.bash"
T=$'\t'

cp "$top"/sample/*.txt "$top/sample/noise.wds" "$scratch"/
cd "$scratch" || exit 1
ls ./*.txt | sed 's|^\./||' > sample.lst
"$wordcat" -q sample.lst '###' S </dev/null || fail "wordcat failed"

# The hit lines of a listing as FILE TAB LINE TAB WORD TAB TEXT.
hits() { awk -F'\t' '$1 != "" { file = $2; next } { print file "\t" $3 "\t" $4 "\t" $5 }'; }

for word in harbour storm boats herring light wind 'catch*' 'ma*'; do
  "$wordfind" -n -o S "$word" > out.txt 2>/dev/null
  [ -s out.txt ] || fail "$word: nothing found"
  hits < out.txt > hits.txt
  while IFS=$'\t' read -r file line entry text; do
    grep -n -i -w -- "$entry" "$file" | grep -q "^$line:" ||
      fail "$word: $file line $line does not hold $entry for grep -n"
    want=$(sed -n "${line}p" "$file" | tr -d '\r' | sed 's/^[[:space:]]*//; s/[[:space:]]*$//')
    [ "$want" = "$text" ] || fail "$word: $file line $line is '$want', wordfind shows '$text'"
  done < hits.txt
  case $word in
    *'*') continue ;;
  esac
  for file in $(cut -f1 hits.txt | sort -u); do
    got=$(awk -F'\t' -v f="$file" '$1 == f { print $2 }' hits.txt | sort -n -u | tr '\n' ' ')
    want=$(grep -n -i -w -- "$word" "$file" | cut -d: -f1 | tr '\n' ' ')
    [ "$got" = "$want" ] || fail "$word in $file: wordfind -n lines '$got', grep -n -i -w '$want'"
  done
done

# -b: one command per document, at its first hit.
browse() { printf '%s\n' "$@"; }
"$wordfind" -n S harbour > out.txt
"$wordfind" -b S harbour > commands.txt
[ "$(wc -l < commands.txt)" = "$(grep -c -v "^$T" out.txt)" ] || fail "-b: not one line per document"
firsts=$(awk -F'\t' '$1 != "" { file = $2; take = 1; next }
  take { print "+" $3 "|-p|" $4 "|" file; take = 0 }' out.txt)
ran=$(while IFS= read -r command; do eval "$command" | paste -sd'|'; done < commands.txt)
[ "$ran" = "$firsts" ] || fail "-b gave
$ran
expected
$firsts"

# Names the shell would break apart come quoted and reach browse whole.
# (A source list takes a path up to its first blank.)
mkdir odd
printf '%s\n' "odd/it's" > odd.lst
printf 'The odd one\nzebra crossing\n' > "odd/it's"
printf 'Another\n\nzebra\n' > 'odd/a&b;$x'
printf '%s\n' 'odd/a&b;$x' >> odd.lst
"$wordcat" -q odd.lst XXXXXXX ODD </dev/null || fail "wordcat on odd names failed"
"$wordfind" -b ODD zebra > commands.txt
ran=$(while IFS= read -r command; do eval "$command" | paste -sd'|'; done < commands.txt)
want="+2|-p|ZEBRA|odd/it's
+3|-p|ZEBRA|odd/a&b;\$x"
[ "$ran" = "$want" ] || fail "-b on odd names gave
$ran
expected
$want
from
$(cat commands.txt)"
exit $status
