#!/usr/bin/env bash
# Throughput of wordcat on a generated corpus (not a test).
#
#   bash bench/wordcat_throughput.sh [BUILD_DIR] [MEGABYTES]
#
# Generates about MEGABYTES (default 50) of English-like text in ten files
# (CR LF line ends, a "###" separator every 150 lines, a short noise-word
# list), runs BUILD_DIR/wordcat (default build/wordcat) on it in the scratch
# folder BUILD_DIR/bench-throughput, and prints the input size, the wall
# time and the throughput in MB/s (10^6 bytes per second). The corpus is
# generated once per size and kept for later runs; the index files of the
# previous run are removed first.
set -euo pipefail

build_dir=${1:-build}
megabytes=${2:-50}
wordcat=$(cd "$build_dir" && pwd)/wordcat
[ -x "$wordcat" ] || { echo "no wordcat in $build_dir: build it first" >&2; exit 2; }

scratch="$build_dir/bench-throughput"
corpus="$scratch/corpus-$megabytes"
files=10
mkdir -p "$corpus"

if [ ! -f "$corpus/done" ]; then
  echo "generating about $megabytes MB of text in $corpus ..."
  per_file=$(( megabytes * 1000000 / files ))
  for i in $(seq 1 "$files"); do
    LC_ALL=C awk -v seed="$i" -v size="$per_file" '
      BEGIN {
        srand(seed);
        # a vocabulary of 4000 words of 3 to 11 letters, short words more often
        for (w = 0; w < 4000; w++) {
          len = 3 + int(rand() * rand() * 9);
          word = "";
          for (k = 0; k < len; k++) word = word sprintf("%c", 97 + int(rand() * 26));
          vocab[w] = word;
        }
        split("the of and to in is it that was for", common, " ");
        bytes = 0; lines = 0;
        while (bytes < size) {
          line = "";
          n = 6 + int(rand() * 8);
          for (k = 0; k < n; k++) {
            r = rand();
            if (r < 0.3) word = common[1 + int(rand() * 10)];
            else word = vocab[int(rand() * rand() * 4000)];
            if (k == 0) word = toupper(substr(word, 1, 1)) substr(word, 2);
            line = line (k ? " " : "") word;
          }
          line = line ".";
          if (++lines % 150 == 0) line = "###";
          printf "%s\r\n", line;
          bytes += length(line) + 2;
        }
      }' > "$corpus/text$i.txt"
  done
  touch "$corpus/done"
fi

run="$scratch/run"
rm -rf "$run"
mkdir -p "$run"
: > "$run/list.txt"
for i in $(seq 1 "$files"); do
  cp "$corpus/text$i.txt" "$run/text$i.txt"
  printf 'text%d.txt part_%d\r\n' "$i" "$i" >> "$run/list.txt"
done
printf 'the\r\nof\r\nand\r\nto\r\nin\r\nis\r\nit\r\nthat\r\nwas\r\nfor\r\n' > "$run/noise.wds"
bytes=$(cat "$run"/text*.txt | wc -c)

cd "$run"
start=$(date +%s.%N)
status=0
"$wordcat" list.txt '###' BENCH > console.txt 2>&1 < /dev/null || status=$?
end=$(date +%s.%N)

if [ "$status" -ne 0 ] || [ ! -s BENCH.ALP ]; then
  echo "wordcat ended with status $status and no alphabetic index; last console lines:" >&2
  tail -n 5 console.txt >&2
  exit 1
fi
awk -v b="$bytes" -v s="$start" -v e="$end" 'BEGIN {
  t = e - s;
  printf "wordcat: %.1f MB in %.2f s: %.1f MB/s\n", b / 1e6, t, b / 1e6 / t;
}'
