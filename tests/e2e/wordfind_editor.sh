#!/usr/bin/env bash
# wordfind's forms for editors and programs on the sample texts: the
# FILE:LINE pairs of --vimgrep are grep -Hn -i -w's for a plain word, each
# COLUMN is where the word begins in that line, -l names the files grep -l
# names, and --path keeps the documents of the files it matches.
. "$(dirname "$0")/script_support.bash"

cp "$top"/sample/*.txt "$top/sample/noise.wds" "$scratch"/
cd "$scratch" || exit 1
ls ./*.txt | sed 's|^\./||' > sample.lst
"$wordcat" -q sample.lst '###' S </dev/null || fail "wordcat failed"
texts=$(cat sample.lst)

for word in harbour storm boats herring light wind; do
  # shellcheck disable=SC2086
  want=$(grep -Hn -i -w -- "$word" $texts | cut -d: -f1,2 | sort -u)
  "$wordfind" --vimgrep S "$word" > out.txt 2>/dev/null
  got=$(cut -d: -f1,2 out.txt | sort -u)
  [ "$got" = "$want" ] || fail "$word: --vimgrep lines
$got
grep -Hn -i -w
$want"
  while IFS=: read -r file line column text; do
    from=$(sed -n "${line}p" "$file" | cut -b "$column-" | cut -b "1-${#word}")
    [ "${from,,}" = "$word" ] || fail "$word: $file:$line:$column starts '$from'"
    # TEXT is the line, blanks at both ends aside
    full=$(sed -n "${line}p" "$file" | tr -d '\r' | sed 's/^[[:space:]]*//; s/[[:space:]]*$//')
    [ "$full" = "$text" ] || fail "$word: $file:$line gives '$text', the line is '$full'"
  done < out.txt
  # shellcheck disable=SC2086
  [ "$("$wordfind" -l S "$word" | sort)" = "$(grep -l -i -w -- "$word" $texts | sort)" ] ||
    fail "$word: -l names other files than grep -l"
done

# --path: a pattern over the listed path; several patterns, any of them.
[ "$("$wordfind" -l --path 'orch*' S '*')" = "orchard.txt" ] || fail "--path orch*"
[ "$("$wordfind" -l --path '*shop*' --path 'h?rbour.txt' S '*' | sort | tr '\n' ' ')" = \
  "harbour.txt workshop.txt " ] || fail "two --path patterns"
"$wordfind" --path 'nothing*' S '*' > out.txt; got=$?
[ "$got" = 1 ] && [ ! -s out.txt ] || fail "--path matching no file: status $got"
# The patterns are read by the locale's character set, the listing going
# into a pipe too: '?' is one character in UTF-8 and one byte in C.
mkdir utf8 && cp harbour.txt "utf8/h$(printf '\303\244')rbour.txt" || fail "utf8 copy"
(cd utf8 && : > noise.wds && printf 'h\303\244rbour.txt\n' > list.txt && "$wordcat" -q list.txt '###' U </dev/null) ||
  fail "wordcat of utf8/"
[ "$(LC_ALL=C.UTF-8 "$wordfind" -d utf8 -c --path 'h?rbour.txt' U harbour)" = 2 ] ||
  fail "--path 'h?rbour.txt' in UTF-8"
[ "$(LC_ALL=C "$wordfind" -d utf8 -c --path 'h?rbour.txt' U harbour)" = 0 ] ||
  fail "--path 'h?rbour.txt' in C"
exit $status
