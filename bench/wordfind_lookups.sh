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
# beside it look(1) on the same words over the sorted list of the index's
# words, wordfind -n (which also reads the text lines) and, for scale,
# BUILD_DIR/nullrun, a program that does nothing; LOOKUP_ROUNDS (default 3)
# rounds of the four in turn. It prints, for each, the median and mean
# milliseconds from the start of the process to the first line it writes
# and to its exit (bench/first_line times them), and wordfind's ratio to
# look's.
set -euo pipefail

build_dir=$(cd "${1:-build}" && pwd)
megabytes=${2:-50}
rounds=${LOOKUP_ROUNDS:-3}
source_dir=$(cd "$(dirname "$0")/.." && pwd)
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

# The sorted word list that look(1) is timed on: the words of the index.
LC_ALL=C awk '{ print $1 }' BENCH.ALP | LC_ALL=C sort > index.words
tr a-z A-Z < lookups.words > lookups.upper

# The timer: BUILD_DIR/bench/first_line when the benchmark programs are
# built there, else compiled here from bench/first_line.cpp.
timer=$build_dir/bench/first_line
if [ ! -x "$timer" ]; then
  timer=$scratch/first_line
  if [ ! -x "$timer" ] || [ "$timer" -ot "$source_dir/bench/first_line.cpp" ]; then
    "${CXX:-c++}" -O2 -o "$timer" "$source_dir/bench/first_line.cpp"
  fi
fi

# Rounds of every command in turn over the look-up words, so that drift
# hits them alike; each run's milliseconds to its first line and to its
# exit go to NAME.ms.
rm -f ./*.ms
for round in $(seq 1 "$rounds"); do
  "$timer" lookups.words "$wordfind" BENCH >> wordfind.ms
  LC_ALL=C "$timer" lookups.upper look index.words >> look.ms
  "$timer" lookups.words "$wordfind" -n BENCH >> wordfind-n.ms
  "$timer" lookups.words "$nullrun" >> nullrun.ms
done
found=$(while read -r word; do { "$wordfind" BENCH "$word" 2> /dev/null || true; } | wc -l; done \
        < lookups.words | awk '{ s += $1 } END { print s }')

# median FILE COLUMN
median() {
  sort -g -k "$2,$2" "$1" | awk -v c="$2" '{ v[NR] = $c } END {
    if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
# mean FILE COLUMN
mean() { awk -v c="$2" '{ s += $c } END { printf "%.4f", s / NR }' "$1"; }

echo "$lookups look-up words ($found documents listed for them in all), $rounds rounds;" \
     "ms from the start of the process, median and mean of the runs"
printf '  %-40s %14s %14s\n' "" "to first line" "to its exit"
for name in wordfind look wordfind-n nullrun; do
  case $name in
    wordfind) label="wordfind BENCH WORD" ;;
    look) label="look WORD (the index's $(wc -l < index.words) words)" ;;
    wordfind-n) label="wordfind -n BENCH WORD" ;;
    nullrun) label="nullrun (a program that does nothing)" ;;
  esac
  printf '  %-40s %6.3f %7.3f %6.3f %7.3f\n' "$label" "$(median "$name.ms" 1)" "$(mean "$name.ms" 1)" \
    "$(median "$name.ms" 2)" "$(mean "$name.ms" 2)"
done
awk -v w="$(median wordfind.ms 1)" -v l="$(median look.ms 1)" -v wm="$(mean wordfind.ms 1)" -v lm="$(mean look.ms 1)" \
  'BEGIN { printf "  wordfind / look, to the first line: %.2fx (median), %.2fx (mean)\n", w / l, wm / lm }'
