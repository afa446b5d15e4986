#!/usr/bin/env bash
# The README's worked example is what `make demo` leaves: sample/demo.sh is
# run into a scratch folder, sample/worked_example.sh prints the example
# from the files there, and the fenced block under "### A worked example"
# in README.md must be exactly that. The demo indexes the sample texts
# only.
. "$(dirname "$0")/script_support.bash"

bash "$top/sample/demo.sh" "$build" "$scratch/demo" > "$scratch/console.txt" 2>&1 ||
  fail "sample/demo.sh failed: $(tail -n 5 "$scratch/console.txt")"
printf 'harbour.txt Harbour_log\norchard.txt Orchard_notes\nworkshop.txt Workshop_manual\n' \
  | cmp -s - "$scratch/demo/sample.lst" || fail "the demo lists more than the sample texts"

WORDFIND=$build/wordfind bash "$top/sample/worked_example.sh" "$scratch/demo" > "$scratch/made.txt" ||
  fail "sample/worked_example.sh failed"
awk '/^### A worked example/ { inside = 1; next }
     inside && /^```/ { if (fence++) exit; next }
     inside && fence { print }' "$top/README.md" > "$scratch/readme.txt"
[ -s "$scratch/readme.txt" ] || fail "README.md has no worked example block"
if ! diff -u "$scratch/readme.txt" "$scratch/made.txt"; then
  fail "the README's worked example is not what make demo leaves (lines above: - README, + demo)"
fi
exit $status
