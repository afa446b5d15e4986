#!/usr/bin/env bash
# Time of 1,000 wordfind look-ups against the index of a generated corpus
# (a benchmark, not a test).
#
#   bash bench/wordfind_lookups.sh [BUILD_DIR] [MEGABYTES]
#
# Generates about MEGABYTES (default 50) of English-like text in files of
# about 100 kB (so every position is exact), with a "###" separator every
# 120 lines, and indexes it once with BUILD_DIR/wordcat in the scratch folder
# BUILD_DIR/bench-lookups (corpus and index are kept for later runs). Then it
# runs BUILD_DIR/wordfind 1,000 times, one word per run, the words drawn
# from the corpus vocabulary so that rare and common words both occur, and
# prints the wall time of the 1,000 runs, the time per look-up, the same for
# 1,000 runs of -n (which also reads the text lines), and, for scale, the
# time of 1,000 starts of BUILD_DIR/nullrun, a program that does nothing.
set -euo pipefail

build_dir=$(cd "${1:-build}" && pwd)
megabytes=${2:-50}
wordcat=$build_dir/wordcat
wordfind=$build_dir/wordfind
nullrun=$build_dir/nullrun
for p in "$wordcat" "$wordfind" "$nullrun"; do
  [ -x "$p" ] || { echo "no $(basename "$p") in $build_dir: build it first" >&2; exit 2; }
done

lookups=1000
file_bytes=100000
scratch=$build_dir/bench-lookups/corpus-$megabytes
mkdir -p "$scratch"
cd "$scratch"

if [ ! -f index.done ]; then
  rm -f -- *.txt ./*.ALP ./*.BIN ./*.TIB ./*.tbl ./*.sec ./*.LGF log.* ./*.log
  files=$(( megabytes * 1000000 / file_bytes ))
  echo "generating about $megabytes MB of text in $files files in $scratch ..."
  # A vocabulary of 4000 words of 3 to 11 letters, shared by all files.
  LC_ALL=C awk 'BEGIN {
    srand(7);
    for (w = 0; w < 4000; w++) {
      len = 3 + int(rand() * rand() * 9);
      word = "";
      for (k = 0; k < len; k++) word = word sprintf("%c", 97 + int(rand() * 26));
      print word;
    }
  }' > vocabulary.words
  for i in $(seq 1 "$files"); do
    LC_ALL=C awk -v seed="$i" -v size="$file_bytes" '
      BEGIN {
        srand(seed);
        while ((getline word < "vocabulary.words") > 0) vocab[n++] = word;
        split("the of and to in is it that was for", common, " ");
        bytes = 0; lines = 0;
        while (bytes < size) {
          line = "";
          words = 6 + int(rand() * 8);
          for (k = 0; k < words; k++) {
            if (rand() < 0.3) word = common[1 + int(rand() * 10)];
            else word = vocab[int(rand() * rand() * n)];
            if (k == 0) word = toupper(substr(word, 1, 1)) substr(word, 2);
            line = line (k ? " " : "") word;
          }
          line = line ".";
          if (++lines % 120 == 0) line = "###";
          printf "%s\r\n", line;
          bytes += length(line) + 2;
        }
      }' > "text$i.txt"
    printf 'text%d.txt part_%d\r\n' "$i" "$i"
  done > list.txt
  printf 'the\r\nof\r\nand\r\nto\r\nin\r\nis\r\nit\r\nthat\r\nwas\r\nfor\r\n' > noise.wds
  echo "indexing with wordcat ..."
  start=$(date +%s.%N)
  "$wordcat" list.txt '###' BENCH > console.txt 2>&1 < /dev/null || true
  end=$(date +%s.%N)
  if [ ! -s BENCH.ALP ]; then
    echo "wordcat left no alphabetic index; last console lines:" >&2
    tail -n 5 console.txt >&2
    exit 1
  fi
  awk -v s="$start" -v e="$end" 'BEGIN { printf "indexed in %.1f s\n", e - s }'
  touch index.done
fi

bytes=$(cat text*.txt | wc -c)
entries=$(wc -l < BENCH.ALP)
documents=$(( $(stat -c %s BENCH.TIB) / 100 ))
echo "corpus: $(awk -v b="$bytes" 'BEGIN { printf "%.1f", b / 1e6 }') MB, $documents documents," \
     "$entries index entries, BENCH.ALP $(stat -c %s BENCH.ALP) bytes," \
     "BENCH.BIN $(stat -c %s BENCH.BIN) bytes"

# The words to look up: every fourth word of the vocabulary, so that words of
# every frequency occur, and a few that are not in the index at all.
awk -v n="$lookups" '{ v[NR] = $0 } END {
  for (i = 0; i < n; i++) print (i % 50 == 49) ? "zzqx" i : v[1 + (i * 4) % NR];
}' vocabulary.words > lookups.words

# Seconds taken by running the command line "$@ WORD" for every look-up word.
time_runs() {
  local start end word
  start=$(date +%s.%N)
  while read -r word; do
    "$@" "$word" > /dev/null || [ $? -eq 1 ]
  done < lookups.words
  end=$(date +%s.%N)
  awk -v s="$start" -v e="$end" 'BEGIN { printf "%.3f", e - s }'
}

plain=$(time_runs "$wordfind" BENCH)
lines=$(time_runs "$wordfind" -n BENCH)
starts=$(time_runs "$nullrun")
found=$(while read -r word; do { "$wordfind" BENCH "$word" || true; } | wc -l; done \
        < lookups.words | awk '{ s += $1 } END { print s }')

awk -v n="$lookups" -v p="$plain" -v l="$lines" -v s="$starts" -v f="$found" 'BEGIN {
  printf "wordfind: %d look-ups in %.2f s (%.2f ms each), listing %d documents in all\n",
         n, p, 1000 * p / n, f;
  printf "wordfind -n: %d look-ups in %.2f s (%.2f ms each)\n", n, l, 1000 * l / n;
  printf "nullrun: %d starts in %.2f s (%.2f ms each), the cost of starting a program\n",
         n, s, 1000 * s / n;
}'
