#!/usr/bin/env bash
# Indexes the sample corpus (a few short texts and the README) with the
# freshly built wordcat, in BUILD/demo, and shows what it left.
set -euo pipefail
build=${1:-build}
top=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "$build" && pwd)
demo=$build/demo
rm -rf "$demo"
mkdir -p "$demo"
cp "$top"/sample/*.txt "$top/sample/noise.wds" "$demo"/
cp "$top/README.md" "$demo/README.md"
cd "$demo"
{
  echo "harbour.txt Harbour_log"
  echo "orchard.txt Orchard_notes"
  echo "workshop.txt Workshop_manual"
  echo "README.md Readme"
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
exit "$status"
