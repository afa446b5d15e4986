#!/usr/bin/env bash
# Builds a UTF-8-heavy benchmark corpus from a corpus of make_corpus.sh: the
# same files with their letters and marks written as UTF-8 characters of 2
# and 3 bytes (e, o, a and u accented, "th" as thorn, quotes, dashes and
# apostrophes as typographic ones, one line in ten in Cyrillic), so that
# about a third of the bytes belong to characters above U+007F.
#
#   bash bench/make_utf8_corpus.sh IN_DIR OUT_DIR
#
# OUT_DIR/list.txt names the files as IN_DIR's list does. The corpus is kept
# (OUT_DIR/stamp); a second call with the same input does nothing.
set -euo pipefail
export LC_ALL=C

in=${1:?usage: make_utf8_corpus.sh IN_DIR OUT_DIR}
out=${2:?usage: make_utf8_corpus.sh IN_DIR OUT_DIR}
stamp="utf8 corpus v1 of $(cat "$in/stamp")"
if [ -f "$out/stamp" ] && [ "$(cat "$out/stamp")" = "$stamp" ]; then
  exit 0
fi
rm -rf "$out"
mkdir -p "$out"
echo "bench: writing the UTF-8 corpus $out from $in ..." >&2
cp "$in/list.txt" "$out/list.txt"
for path in $(sed 's|^corpus/||' "$in/list.txt"); do
  perl -pe '
    BEGIN { @cyr = map { chr(0xD0) . chr(0x90 + $_) } 0 .. 31 }
    if ($. % 10 == 0) { s/[a-z]/$cyr[ord($&) % 32]/ge; next }
    s/th/\xC3\xBE/g; s/e/\xC3\xA9/g; s/o/\xC3\xB6/g; s/a/\xC3\xA4/g; s/u/\xC3\xBC/g;
    s/\x27/\xE2\x80\x99/g; s/ - / \xE2\x80\x94 /g; s/"/\xE2\x80\x9C/g;
  ' "$in/$path" > "$out/$path"
done
echo "$stamp" > "$out/stamp"
