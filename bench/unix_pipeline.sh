#!/usr/bin/env bash
# The Unix pipeline the benchmark sets beside wordcat (not a test):
#
#   bash bench/unix_pipeline.sh LIST_OF_FILES INDEX_NAME
#
# awk upper-cases the text of every listed file, cuts it into words of
# letters and digits, keeps those of three characters or more and prints
# each with a posting (document number * 65536 + line number); LC_ALL=C sort
# orders the pairs; a second awk writes one line per distinct word to
# INDEX_NAME.alp ("%-20s%-10d%-10d" of word, first posting's offset and
# posting count, CR LF) and every posting, one per line, to INDEX_NAME.post.
set -euo pipefail
export LC_ALL=C
list=${1:?usage: unix_pipeline.sh LIST_OF_FILES INDEX_NAME}
name=${2:?usage: unix_pipeline.sh LIST_OF_FILES INDEX_NAME}

awk '
  FNR == 1 { doc++ }
  {
    n = split(toupper($0), w, /[^A-Z0-9]+/);
    for (i = 1; i <= n; i++)
      if (length(w[i]) >= 3) print w[i], doc * 65536 + FNR;
  }' $(awk '{ print $1 }' "$list") |
  sort |
  awk -v alp="$name.alp" -v post="$name.post" '
    # words compare as strings ("000" and "0000" are two words)
    ($1 "") != word {
      if (NR > 1) printf "%-20s%-10d%-10d\r\n", word, first * 4, count > alp;
      word = $1 ""; first = total; count = 0;
    }
    { count++; total++; print $2 > post }
    END { if (NR > 0) printf "%-20s%-10d%-10d\r\n", word, first * 4, count > alp }'
