#!/usr/bin/env bash
# Indexes the sample corpus (the three short texts of sample/) with the
# freshly built wordcat, in BUILD/demo (or the folder given second), and
# shows what it left. The README's worked example is what this leaves.
#
#   bash sample/demo.sh [BUILD] [FOLDER]
set -euo pipefail
build=${1:-build}
top=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "$build" && pwd)
demo=${2:-$build/demo}
rm -rf "$demo"
mkdir -p "$demo"
demo=$(cd "$demo" && pwd)
cp "$top"/sample/harbour.txt "$top"/sample/orchard.txt "$top"/sample/workshop.txt \
   "$top/sample/noise.wds" "$demo"/
cd "$demo"
{
  echo "harbour.txt Harbour_log"
  echo "orchard.txt Orchard_notes"
  echo "workshop.txt Workshop_manual"
} > sample.lst
status=0
"$build/wordcat" sample.lst '###' SAMPLE || status=$?
echo
echo
echo "wordcat exited with status $status; the index files are in $demo:"
ls -l "$demo" | sed 's/^/  /'
if [ -f SAMPLE.ALP ]; then
  echo
  echo "First lines of the alphabetic index SAMPLE.ALP (word, offset in SAMPLE.BIN, postings):"
  head -n 15 SAMPLE.ALP | tr -d '\r' | sed 's/^/  /'
fi
if [ -x "$build/wordfind" ] && [ -f SAMPLE.ALP ]; then
  echo
  echo "Looking words up with wordfind (document, text file, hits, title):"
  for word in harbour 'apple*'; do
    echo "  wordfind SAMPLE '$word'"
    "$build/wordfind" SAMPLE "$word" | sed 's/^/    /' || true
  done
fi
if [ -x "$build/quarry" ] && [ -f SAMPLE.ALP ]; then
  echo
  echo "Now search the sample on the screen: cd $demo && $build/quarry SAMPLE"
  echo "(type words, Up/Down to choose, Enter to open at the hits, Esc to end)"
fi
exit "$status"
