#!/usr/bin/env bash
# Prints the README's worked example from the files `make demo` leaves in
# FOLDER (default build/demo): the first lines of each file, CR LF shown
# as \r\n, a LF as \n; in the table and section records every run of two or
# more blanks is shortened to "…". A test checks that the README holds
# exactly what this prints.
#
#   bash sample/worked_example.sh [FOLDER]
set -euo pipefail
demo=${1:-build/demo}
wordfind=${WORDFIND:-$(cd "$demo/.." && pwd)/wordfind}
cd "$demo"

# FILE's lines as they are, CR LF as \r\n; SHORTEN=1 shortens blank runs.
show() {
  local label=$1 file=$2 shorten=${3:-0}
  LC_ALL=C awk -v label="$label" -v shorten="$shorten" '{
    line = $0
    end = "\\n"
    if (sub(/\r$/, "", line)) end = "\\r\\n"
    if (shorten) gsub(/  +/, "…", line)
    printf "%-12s %s%s\n", (NR == 1 ? label : ""), line, end
  }' "$file"
}

# The alphabetic-index line of WORD, and NOTE after it.
alp_line() {
  local word=$1 label=$2 note=$3
  LC_ALL=C awk -v word="$word" -v label="$label" -v note="$note" '$1 == word {
    line = $0
    sub(/\r$/, "", line)
    printf "%-12s %s\\r\\n   (%s)\n", label, line, note
  }' SAMPLE.ALP
}

show SAMPLE.tbl SAMPLE.tbl 1
show SAMPLE.sec SAMPLE.sec 1
show log.000 log.000
show SAMPLE.LGF SAMPLE.LGF
read -r offset count < <(LC_ALL=C awk '$1 == "HARBOUR" { print $2, $3 }' SAMPLE.ALP)
alp_line DSS00001 SAMPLE.ALP "document 1 starts here"
alp_line HARBOUR "" "$count postings from byte $offset of SAMPLE.BIN"
alp_line 'XQX###' "" "the separator entry"
# HARBOUR's postings: little-endian, document number x 65536 + position / 16.
printf '%-12s %s\n' SAMPLE.BIN "$(od -An -tx1 -j "$offset" -N $((count * 4)) SAMPLE.BIN | sed 's/^ *//')"
od -An -tu4 -j "$offset" -N $((count * 4)) SAMPLE.BIN | LC_ALL=C awk '{
  for (i = 1; i <= NF; i++) {
    text = text sprintf("%sdocument %d byte %d", (text == "" ? "" : ", "), int($i / 65536), ($i % 65536) * 16)
  }
} END { printf "             (HARBOUR: %s)\n", text }'
printf '%-12s "%s..." then \\n\\n\\n*\\0\\n\n' SAMPLE.TIB \
  "$(head -c 40 SAMPLE.TIB | LC_ALL=C perl -pe 's/\n/\\n/g')"
LC_ALL=C awk 'NR > 1 { printf "%-12s \\n%s\n", (NR == 2 ? "indxerr.log" : ""), $0 }' indxerr.log
for word in harbour 'apple*'; do
  echo "\$ wordfind SAMPLE '$word'"
  "$wordfind" SAMPLE "$word" | sed 's/^/             /'
done
