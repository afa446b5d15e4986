#!/usr/bin/env bash
# wordcat and wordfind end to end on the texts that gave wrong answers: a
# text word shaped like a document-start entry, a hit past 1 MiB, query
# words wordcat never indexes or cuts into pieces, prefixes that must not
# reach the index's own entries, a long table record and an index of no
# documents, and -b commands run by sh. Each case builds its index in a
# fresh folder.
. "$(dirname "$0")/script_support.bash"

# expect LABEL STATUS OUT ERR -- COMMAND...: runs COMMAND, compares its
# exit status, standard output and standard error.
expect() {
  local label=$1 want_status=$2 want_out=$3 want_err=$4
  shift 5
  local out err got
  out=$("$@" 2>"$scratch/err")
  got=$?
  err=$(cat "$scratch/err")
  [ "$got" = "$want_status" ] || fail "$label: status $got, expected $want_status"
  [ "$out" = "$want_out" ] || fail "$label: printed
$out
expected
$want_out"
  [ "$err" = "$want_err" ] || fail "$label: said
$err
expected
$want_err"
}

fresh() {
  rm -rf "$scratch/idx"
  mkdir "$scratch/idx"
  cd "$scratch/idx" || exit 1
  : > noise.wds
}

build_index() {  # LIST MARKER NAME
  "$wordcat" "$@" > console.txt < /dev/null || fail "wordcat $* failed: $(tail -n 3 console.txt)"
}

T=$'\t'

# A text word that sorts among the document-start entries shifts no title.
fresh
printf 'alpha DSS00001X\n' > a.txt; printf 'bravo two\n' > b.txt
printf 'charlie three\n' > c.txt; printf 'delta four\n' > d.txt
printf 'a.txt\nb.txt\nc.txt\nd.txt\n' > r.lst
build_index r.lst XXXXXXX R
expect "title after DSS00001X" 0 "2${T}b.txt${T}1${T}bravo two" "" -- "$wordfind" R bravo
expect "last title after DSS00001X" 0 "4${T}d.txt${T}1${T}delta four" "" -- "$wordfind" R delta
expect "the shaped word is a word" 0 "1${T}a.txt${T}1${T}alpha DSS00001X" "" -- "$wordfind" R dss00001x

# A hit past 1 MiB is credited to its own document and shown with its line.
fresh
perl -e 'print "filler line of words\n" x 55000; print "zebra crossing\n"' > big.txt
echo 'hello world' > small.txt
printf 'big.txt\nsmall.txt\n' > r.lst
build_index r.lst XXXXXXX R
expect "hit past 1 MiB" 0 "1${T}big.txt${T}1${T}filler line of words
${T}1048560${T}55001${T}ZEBRA${T}zebra crossing" "" -- "$wordfind" -n R zebra

# ... also a UTF-8 word after a UTF-8 character, read as wordcat read it.
fresh
perl -e 'print "filler line of words\n" x 55000; print "\xe2\x80\x9cZ\xc3\xbcrich\xe2\x80\x9d crossing\n"' > big.txt
printf 'big.txt\n' > r.lst
build_index r.lst XXXXXXX R
expect "UTF-8 hit past 1 MiB" 0 "1${T}big.txt${T}1${T}filler line of words
${T}1048560${T}55001${T}ZURICH${T}"$'\xe2\x80\x9cZ\xc3\xbcrich\xe2\x80\x9d crossing' "" -- "$wordfind" -n R $'z\xc3\xbcrich'

# Query words cut and checked as wordcat cuts and checks text words.
fresh
printf 'The warranty of merchantability.\nnorth-east of here; don'"'"'t e-mail the U.S.A. office\n' > lic.txt
printf 'the\n' > noise.wds
printf 'lic.txt\n' > r.lst
build_index r.lst XXXXXXX LIC
short=" is left out: wordcat indexes no word shorter than 3 characters that does not begin with a digit"
expect "short word left out" 0 "1${T}lic.txt${T}2${T}The warranty of merchantability." \
  "wordfind: 'of'$short" -- "$wordfind" LIC warranty of merchantability
expect "noise word left out" 0 "1${T}lic.txt${T}1${T}The warranty of merchantability." \
  "wordfind: 'The' is left out: it is a noise word of noise.wds" -- "$wordfind" LIC The warranty
expect "noise word beside an index read with -d" 0 "1${T}$scratch/idx/lic.txt${T}1${T}The warranty of merchantability." \
  "wordfind: 'the' is left out: it is a noise word of $scratch/idx/noise.wds" -- \
  sh -c "cd / && '$wordfind' -d '$scratch/idx' LIC the warranty"
expect "never-indexed words only" 2 "" "wordfind: 'of'$short
wordfind: 'the' is left out: it is a noise word of noise.wds
wordfind: no word of the query is ever indexed
Usage: wordfind [-o] [-r] [-n|-b|-c] [-d DIR] NAME WORD...
Try 'wordfind --help' for more information." -- "$wordfind" LIC of the
expect "hyphenated word as the scanner cuts it" 0 "1${T}lic.txt${T}2${T}The warranty of merchantability." \
  "" -- "$wordfind" LIC north-east
expect "apostrophe" 0 "1${T}lic.txt${T}1${T}The warranty of merchantability." \
  "wordfind: 'T' of 'don't'$short" -- "$wordfind" LIC "don't"
expect "e-mail" 0 "1${T}lic.txt${T}1${T}The warranty of merchantability." \
  "wordfind: 'E' of 'e-mail'$short" -- "$wordfind" LIC e-mail
expect "dotted" 0 "1${T}lic.txt${T}1${T}The warranty of merchantability." "" -- "$wordfind" LIC U.S.A.
expect "words no document holds" 1 "" "wordfind: no document holds 'ZEBRA'
wordfind: no document holds 'QUAGGA*'" -- "$wordfind" LIC warranty zebra 'quagga*'

# The text word DOCSTRT, which wordcat files under an entry of its own, is
# found by the word and by every prefix it begins with; as a noise word it
# is left out as typed, as wordcat leaves it out.
fresh
printf 'the docstrt here\ndocstrts dock\n' > d.txt
printf 'd.txt\n' > r.lst
build_index r.lst none D
expect "docstrt" 0 "1${T}d.txt${T}1${T}the docstrt here" "" -- "$wordfind" D DocStrt
expect "a prefix of docstrt" 0 "1${T}d.txt${T}2${T}the docstrt here" "" -- "$wordfind" D 'docs*'
expect "docstrt as a prefix" 0 "1${T}d.txt${T}2${T}the docstrt here" "" -- "$wordfind" D 'docstrt*'
expect "a prefix beyond docstrt" 0 "1${T}d.txt${T}1${T}the docstrt here" "" -- "$wordfind" D 'docstrts*'
expect "every prefix of docstrt" 0 "1${T}d.txt${T}3${T}the docstrt here" "" -- "$wordfind" D 'd*'
printf 'docstrt\n' > noise.wds
build_index r.lst none D
expect "docstrt as a noise word" 2 "" "wordfind: 'docstrt' is left out: it is a noise word of noise.wds
wordfind: no word of the query is ever indexed
Usage: wordfind [-o] [-r] [-n|-b|-c] [-d DIR] NAME WORD...
Try 'wordfind --help' for more information." -- "$wordfind" D docstrt
expect "a prefix of a noise docstrt" 0 "1${T}d.txt${T}1${T}the docstrt here" "" -- "$wordfind" D 'docs*'
expect "docstrt as a prefix of a noise docstrt" 0 "1${T}d.txt${T}1${T}the docstrt here" "" -- "$wordfind" D 'docstrt*'

# The index's own entries are no words; every table record is read back.
fresh
printf 'dawn light\n###\ndusk and dark\n' > a.txt
printf 'a.txt %s\n' "$(head -c 1000 /dev/zero | tr '\0' d)" > r.lst
build_index r.lst '###' IDX
expect "prefix d*" 0 "1${T}a.txt${T}1${T}dawn light
2${T}a.txt${T}2${T}dusk and dark" "" -- "$wordfind" IDX 'd*'
expect "prefix x*" 1 "" "wordfind: no document holds 'X*'" -- "$wordfind" IDX 'x*'
expect "separator entry" 1 "" "wordfind: no document holds 'XQX'" -- "$wordfind" IDX 'XQX###'
expect "document-start entry" 1 "" "wordfind: no document holds 'DSS00001'" -- "$wordfind" IDX DSS00001
[ "$(wc -c < IDX.tbl)" -gt 1000 ] || fail "the table record is not long"

# An index of no documents has nothing to find.
fresh
: > empty1.txt; printf 'a b\n' > empty2.txt
printf 'empty1.txt\nempty2.txt\n' > r.lst
build_index r.lst XXXXXXX NONE
[ ! -e NONE.TIB ] || fail "an index of no documents has a title file"
expect "index of no documents" 1 "" "wordfind: no document holds 'ANYTHING'" -- "$wordfind" NONE anything

# -b prints commands that sh runs as they read: each reaches browse with
# +N, -p, the word and the file's path as four arguments, and a path from a
# folder named like an option or a line number (-d +idx, -d -idx) is given
# as ./PATH, so that browse takes it for the file. A stub browse on PATH
# prints what it got. Odd bytes in a name are quoted.
fresh
odd="o'dd\$x;*~"$'\x01\xe9'"&(|) \"\\q.txt"
odd=${odd// /}  # a listed path holds no blank
mkdir stub
printf '#!/bin/sh\nprintf "%%s|" "$@"; [ -f "$4" ] && echo file || echo missing\n' > stub/browse
chmod +x stub/browse
for folder in +idx -idx; do
  mkdir -- "$folder" "$folder/t"
  printf 'findme here\n' > "$folder/t/--help.txt"
  printf 'one\nfindme there\n' > "$folder/t/$odd"
  printf 't/--help.txt\nt/%s\n' "$odd" > "$folder/l.lst"
  : > "$folder/noise.wds"
  (cd -- "$folder" && build_index l.lst none NM)
  got=$("$wordfind" -d "$folder" -b NM findme | PATH="$PWD/stub:$PATH" sh 2>&1)
  want="+1|-p|FINDME|./$folder/t/--help.txt|file
+2|-p|FINDME|./$folder/t/$odd|file"
  [ "$got" = "$want" ] || fail "-b from -d $folder: sh ran
$got
expected
$want"
done

exit $status
