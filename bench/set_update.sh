#!/usr/bin/env bash
# The index set on this machine's own text, a case of `make bench`
# (bench/run_bench.sh runs it; alone: bash bench/set_update.sh BUILD).
#
#   BUILD            the Release build folder (its wordcat and wordfind)
#   BENCH_SET_FILES  the most of the machine's text files taken (default
#                    75000: every one on most machines; fewer for a shorter run)
#   BENCH_SET_JOBS   the workers of the builds (default: the cores, at most 8)
#
# Steps: the list of the machine's text files (make_corpus.sh --tree); 300
# copies of some of them in a folder of the bench's own, 100 of which will
# change, 100 be removed (each holding a word of their own) and 100 stay,
# and 100 more to be added later; then
#   1. (every file read once first, for a warm cache) a plain build of the
#      first 40,000 listed files: the wall time per MB;
#   2. the first --update of the whole list: wall time per MB and peak
#      memory (GNU time's %M: the largest process, the update or a member's
#      build);
#   3. a second --update, nothing changed;
#   4. after 100 files changed, 100 removed and 100 added, a third;
#   5. the words: the changed files' new word found exactly in the changed
#      and the added files, the removed files' word nowhere (the set's live
#      files: through wordfind when it reads sets, else each member's
#      answers filtered by the catalogue's live rows, read with the sqlite3
#      program).
# The table is printed on standard output.
set -euo pipefail
export LC_ALL=C

root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:?usage: set_update.sh BUILD}" && pwd)
files=${BENCH_SET_FILES:-75000}
n=$(nproc 2>/dev/null || echo 2)
jobs=${BENCH_SET_JOBS:-$(( n < 8 ? n : 8 ))}
wordcat=$build/wordcat
wordfind=$build/wordfind
corpora=$build/bench-corpus
work=$build/bench-work/set
changed_word=zqxsetchanged
removed_word=zqxsetremoved

say() { echo "bench: $*" >&2; }
. "$root/cmake/apt_install.bash"

bash "$root/bench/make_corpus.sh" --tree "$corpora/settree" "$files"
list=$corpora/settree/list.txt
rm -rf "$work"
mkdir -p "$work/plain" "$work/set/own"
: > "$work/plain/noise.wds"
: > "$work/set/noise.wds"
cd "$work/set"
# The bench's own texts: copies of listed files with a word of their own.
sed -n '1,300p' "$list" > own.src
i=0
while read -r source; do
  case $i in
    [0-9] | [0-9][0-9]) name=c$i ;;
    1[0-9][0-9]) name=r$i; ;;
    *) name=k$i ;;
  esac
  { cat "$source"; echo; [ "${name#r}" != "$name" ] && echo "$removed_word"; true; } > "own/$name.txt"
  i=$((i + 1))
done < own.src
{ cat "$list"; ls -d "$PWD"/own/*.txt; } > list.txt

# timed NAME DIR COMMAND...: wall seconds and peak KB into NAME.wall, NAME.rss
timed() {
  local name=$1 dir=$2
  shift 2
  local start end
  start=$(date +%s.%N)
  (cd "$dir" && /usr/bin/time -f %M -o "$work/$name.rss" "$@" > "$work/$name.out" 2>&1) ||
    { say "$name failed: $(tail -3 "$work/$name.out")"; exit 1; }
  end=$(date +%s.%N)
  awk -v a="$start" -v b="$end" 'BEGIN { printf "%.2f\n", b - a }' > "$work/$name.wall"
}
bytes_of() { tr '\n' '\0' < "$1" | xargs -0 stat -c %s | awk '{ s += $1 } END { print s }'; }

say "reading every listed file once, so that no build pays for a cold cache ..."
tr '\n' '\0' < list.txt | xargs -0 cat > /dev/null
head -n 40000 "$list" > "$work/plain/list.txt"
say "a plain build of $(wc -l < "$work/plain/list.txt") of the machine's text files ..."
timed plain "$work/plain" "$wordcat" -q -j "$jobs" list.txt none PLAIN
rm -rf "$work/plain"/log.* "$work/plain"/*.AAA
say "the first --update of $(wc -l < list.txt) files ..."
timed first "$work/set" "$wordcat" -q -j "$jobs" --update list.txt none S
say "a second --update, nothing changed ..."
timed second "$work/set" "$wordcat" -j "$jobs" --update list.txt none S
sleep 0.01
for f in own/c*.txt; do echo "$changed_word" >> "$f"; done
for i in $(seq 300 399); do { cat "$(sed -n "$((i - 299))p" "$list")"; echo "$changed_word"; } > "own/a$i.txt"; done
rm -f own/r*.txt
{ cat "$list"; ls -d "$PWD"/own/*.txt; } > list.txt
say "a third --update: 100 changed, 100 removed, 100 added ..."
timed third "$work/set" "$wordcat" -j "$jobs" --update list.txt none S

# The set's live files holding WORD, one a line, sorted.
found_in_set() {
  if "$wordfind" -l S "$1" > found.txt 2> /dev/null || [ $? = 1 ]; then
    sort found.txt
    return
  fi
  if ! command -v sqlite3 > /dev/null; then
    say "sqlite3 (to read the catalogue) is missing: installing Debian's package \"sqlite3\" with apt-get ..."
    apt_install sqlite3 || { echo "-"; return; }
  fi
  sqlite3 S.set/catalogue.db "SELECT path FROM files WHERE live = 1" | sort > live.txt
  for member in S.set/m*; do
    (cd "$member" && "$wordfind" -l member "$1" 2> /dev/null || true)
  done | sed 's|^top/||' | sort -u | comm -12 - live.txt
}
found_in_set "$changed_word" > changed.found
ls -d "$PWD"/own/c*.txt "$PWD"/own/a*.txt | sort > changed.want
found_in_set "$removed_word" > removed.found
words_right=no
cmp -s changed.found changed.want && [ ! -s removed.found ] && words_right=yes

grep_rows=()
if "$wordfind" -c S the > /dev/null 2>&1 || [ $? = 1 ]; then
  for word in license include return error value; do
    say "wordfind -l and grep -liw for '$word' ..."
    "$wordfind" -l S "$word" 2> /dev/null | sort > wf.txt || true
    tr '\n' '\0' < list.txt | xargs -0 grep -liw -- "$word" 2> /dev/null | sort > gr.txt || true
    grep_rows+=("$(printf '  %-12s %9d %9d %14d %14d' "$word" "$(wc -l < wf.txt)" "$(wc -l < gr.txt)" \
      "$(comm -23 wf.txt gr.txt | wc -l)" "$(comm -13 wf.txt gr.txt | wc -l)")")
  done
fi

set_bytes=$(bytes_of list.txt)
plain_bytes=$(bytes_of "$work/plain/list.txt")
mb() { awk -v k="$1" 'BEGIN { printf "%.1f", k / 1024 }'; }
wall() { cat "$work/$1.wall"; }
per_mb() { awk -v s="$1" -v b="$2" 'BEGIN { printf "%.2f", s / (b / 1e6) * 1000 }'; }
plain_rate=$(per_mb "$(wall plain)" "$plain_bytes")
first_rate=$(per_mb "$(wall first)" "$set_bytes")
ratio=$(awk -v a="$first_rate" -v b="$plain_rate" 'BEGIN { printf "%.2f", a / b }')
holds() { awk -v v="$1" -v t="$2" 'BEGIN { print (v <= t ? "yes" : "NO") }'; }
echo
printf 'wordcat --update: an index set of %d of the machine'"'"'s text files (%.1f MB, %d members), -j %d\n' \
  "$(wc -l < list.txt)" "$(awk -v b="$set_bytes" 'BEGIN { print b / 1e6 }')" \
  "$(ls -d S.set/m* | wc -l)" "$jobs"
printf '  %-52s %10s %10s  %s\n' step value target holds
printf '  %-52s %10s %10s  %s\n' "plain build of $(wc -l < "$work/plain/list.txt") files: ms per MB" "$plain_rate" - -
printf '  %-52s %10s %10s  %s\n' "first --update: ms per MB" "$first_rate" - -
printf '  %-52s %10s %10s  %s\n' "first --update / plain build, per MB" "$ratio" 1.5 "$(holds "$ratio" 1.5)"
printf '  %-52s %10s %10s  %s\n' "first --update: peak memory (MB)" "$(mb "$(cat "$work/first.rss")")" 64 \
  "$(holds "$(mb "$(cat "$work/first.rss")")" 64)"
printf '  %-52s %10s %10s  %s\n' "second --update, nothing changed (s)" "$(wall second)" 3 "$(holds "$(wall second)" 3)"
printf '  %-52s %10s %10s  %s\n' "third --update, 100 changed, removed, added (s)" "$(wall third)" 5 "$(holds "$(wall third)" 5)"
printf '  %-52s %10s %10s  %s\n' "the words found exactly where they stand" "$words_right" yes \
  "$( [ "$words_right" = yes ] && echo yes || echo NO)"
printf '  (the third update: %s)\n' "$(grep -o 'files .*' "$work/third.out" | head -1)"
if [ ${#grep_rows[@]} -gt 0 ]; then
  printf '  %-12s %9s %9s %14s %14s\n' word wordfind "grep -liw" "wordfind only" "grep only"
  printf '%s\n' "${grep_rows[@]}"
else
  printf '  (wordfind of this build does not read sets: no comparison with grep -liw)\n'
fi
