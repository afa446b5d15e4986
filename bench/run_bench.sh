#!/usr/bin/env bash
# `make bench`: wordcat and browse timed side by side with the programs they
# are measured against, on this machine (not a test; never part of make test).
#
#   bash bench/run_bench.sh            (or: make bench)
#
# Environment: BENCH_BUILD (default build-release), BENCH_RUNS (runs per
# index builder and corpus, default 5), BENCH_TREE_RUNS (runs of wordcat
# -j 1 and -j 8 on the machine's text files, default 3), BENCH_PTY_RUNS
# (browser sessions per program and step, default 11), BENCH_MICRO=0 to
# leave out the microbenchmarks, BENCH_PARTS to run only some of the steps
# below and print only their tables (names separated by blanks or commas:
# build for 4, tree 4b, setupdate 4c, browse 5 and 5a, quarry 5b, sets 5c,
# query 5d, lookups 5e, micro 6; default all of them), as in
# BENCH_PARTS=quarry,query bash bench/run_bench.sh while working on queries.
#
# Steps:
#  1. tools: GNU time (/usr/bin/time, Debian package "time"), libvterm (the
#     pty driver's terminal screen), less, Xapian's scriptindex and Google
#     Benchmark are installed with apt-get when missing; a row whose tool
#     cannot be had is skipped with a note.
#  2. a Release build (the preset "release": tests off) of the programs in
#     BENCH_BUILD and of the benchmark's own programs (bench/CMakeLists.txt)
#     in BENCH_BUILD/bench.
#  3. the corpora, kept under BENCH_BUILD/bench-corpus between runs: about
#     50 MB and 10 MB of real text (bench/make_corpus.sh), a UTF-8-heavy
#     copy of the 10 MB one (bench/make_utf8_corpus.sh), the scriptindex
#     input of the 50 MB one, files of 15,000 and 40,000 lines for the
#     browser, a 15 MB text on one line (the 50 MB corpus with its line
#     ends as blanks, a word of its own at its start and its end) for
#     quarry; and the list of 60,000 of the machine's own text files
#     (make_corpus.sh --tree: about 880 MB on a developer's machine).
#  4. index building, in rounds (every program once per round, so drift hits
#     all alike): wordcat, wordcat --bytes (the byte rule, whose index
#     floor_indexer's is compared with), floor_indexer, the Unix pipeline of
#     bench/unix_pipeline.sh, scriptindex and `cat` of every file on the 50 MB
#     corpus, wordcat on the 10 MB one and on its UTF-8 copy, and wordcat
#     -j 1, 2, 4, 8, 12 and all the cores (those the machine has) on the
#     50 MB one (in the first round every file and the console of each
#     compared with -j 1's). Wall time from the clock, peak memory from GNU time's
#     %M (maximum resident set size; for the pipeline, that of its largest
#     process).
#  4b. wordcat -j 1 and the default on the machine's text files (marker none),
#     BENCH_TREE_RUNS rounds: what a build holds as the number of files
#     grows, beside the 50 MB corpus's rows.
#  4c. an index set of the machine's text files (bench/set_update.sh, at
#     most BENCH_SET_FILES of them, default 75000): the first wordcat
#     --update against a plain build of 40,000 of them, a second with
#     nothing changed, a third after 100 files changed, 100 removed and 100
#     added, and where the changed words are found.
#  5. browse and `less -i` in an 80x25 pseudo-terminal (bench/pty_driver):
#     start to a stable first page, End to the last page, a search of about
#     14,000 lines to its only hit; peak memory. browse without options on
#     the 15,000-line file, and `browse -u -a` on the 40,000-line one (a
#     search of about 39,000 lines).
#  5b. quarry: the time from a key to the updated list and preview
#     (bench/quarry_keys) for one, two and three words, a 2- and a 3-letter
#     prefix and the one-line text's own word, on the index of the 50 MB
#     corpus with the 15 MB one-line text added, median and worst of 100
#     keys, beside wordfind's time for the query; the same with a phrase,
#     a phrase and a NOT, and a NEAR pair in the field.
#  5c. a look-up over an index set of 1, 4, 16 and 64 members against one
#     index of the same texts (the 50 MB corpus, its list cut into runs of
#     files, a member built by wordcat from each run): bench/set_lookups,
#     the mean of 600 look-ups (open, look up, name, titles, close) each way,
#     against the bound 1.5x the one index's time + 1 ms per member.
#  5d. wordfind's query language side by side on the 50 MB corpus's index and on
#     quarry's (with the one-line text), 100 runs
#     each (process start included): a two-word phrase against the AND of
#     its words, and a NOT against the AND of the same words, listed and
#     counted (-c, which reads no titles).
#  5e. wordfind beside look(1) on the index's words: bench/wordfind_lookups.sh
#     (its own generated 50 MB corpus, kept in BENCH_BUILD/bench-lookups;
#     BENCH_LOOKUP_ROUNDS rounds of its 1,000 words, default 1).
#  6. the microbenchmarks (bench/micro_*.cpp).
# The table of medians and ratios is printed and kept in
# BENCH_BUILD/bench-results.txt.
set -euo pipefail
export LC_ALL=C

root=$(cd "$(dirname "$0")/.." && pwd)
build=${BENCH_BUILD:-$root/build-release}
case "$build" in /*) ;; *) build=$root/$build ;; esac
runs=${BENCH_RUNS:-5}
tree_runs=${BENCH_TREE_RUNS:-3}
tree_files=60000
pty_runs=${BENCH_PTY_RUNS:-11}
micro=${BENCH_MICRO:-1}
jobs=$(nproc 2>/dev/null || echo 2)
# wordcat's default worker count: the usable cores, at most
# DEFAULT_BUILD_JOBS_CAP of indexer/jobs.h
default_jobs=$(( jobs < 12 ? jobs : 12 ))
# the worker counts measured: 1, 2, 4 and 8 (taken on any machine), and 12
# and all the cores where the machine has more
job_counts="1 2 4 8"
for n in 12 "$jobs"; do
  case " $job_counts " in *" $n "*) ;; *) [ "$n" -gt 8 ] && [ "$n" -le "$jobs" ] && job_counts="$job_counts $n" ;; esac
done
lookup_rounds=${BENCH_LOOKUP_ROUNDS:-1}
parts=${BENCH_PARTS:-build tree setupdate browse quarry sets query lookups micro}
parts=" ${parts//,/ } "
# part NAME: the step NAME is to be run (BENCH_PARTS)
part() { case "$parts" in *" $1 "*) return 0 ;; esac; return 1; }
part micro || micro=0

corpora=$build/bench-corpus
work=$build/bench-work
results=$work/results
marker=XXXXXXX
term=xterm
end_key='\eOF'          # End as an xterm in keypad mode sends it
search_word=qzxjvwkq    # stands once in the browser's file, at the start of line 14001
                        # (of the 40,000-line file: line 39001)

say() { echo "bench: $*" >&2; }
die() { say "$*"; exit 1; }

notes=()
note() { notes+=("$*"); say "$*"; }

# ---- 1. tools --------------------------------------------------------------
. "$root/cmake/apt_install.bash"

if [ ! -x /usr/bin/time ]; then
  say "/usr/bin/time (GNU time, for the peak memory) is missing: installing Debian's package \"time\" with apt-get ..."
  apt_install time || die "could not install the package \"time\"; install it (apt-get install time) and run again"
fi
if part browse && [ ! -e /usr/include/vterm.h ]; then
  say "libvterm (the terminal screen of the pty driver that times browse and less) is missing: installing Debian's package \"libvterm-dev\" with apt-get ..."
  apt_install libvterm-dev || die "could not install the package \"libvterm-dev\"; install it (apt-get install libvterm-dev) and run again"
fi
have_less=1
if part browse && ! command -v less > /dev/null; then
  say "less is missing: installing it with apt-get ..."
  apt_install less || { have_less=0; note "less could not be installed: the browse rows have no less column"; }
fi
have_scriptindex=1
if part build && ! command -v scriptindex > /dev/null; then
  # Debian ships scriptindex in xapian-omega; xapian-tools has the other tools
  say "scriptindex is missing: installing xapian-tools and xapian-omega with apt-get ..."
  apt_install xapian-tools || true
  apt_install xapian-omega || true
  command -v scriptindex > /dev/null ||
    { have_scriptindex=0; note "scriptindex could not be installed (xapian-omega): its row is skipped"; }
fi
if [ "$micro" = 1 ] && [ ! -e /usr/include/benchmark/benchmark.h ]; then
  say "Google Benchmark is missing: installing libbenchmark-dev with apt-get ..."
  apt_install libbenchmark-dev || note "libbenchmark-dev could not be installed: no microbenchmarks"
fi

# ---- 2. Release builds -------------------------------------------------------
say "Release build in $build ..."
# (a bench/ folder configured when bench/ was a CMake project of its own is
# made anew)
[ -f "$build/bench/CMakeCache.txt" ] && rm -rf "$build/bench"
bash "$root/cmake/need_packages.sh"
cmake --preset release -S "$root" -B "$build" > /dev/null
cmake --build "$build" -j "$jobs" > /dev/null
wordcat=$build/wordcat
browse=$build/browse
floor=$build/bench/floor_indexer
pty=$build/bench/pty_driver
wordfind=$build/wordfind
quarry_keys=$build/bench/quarry_keys
set_lookups=$build/bench/set_lookups

# ---- 3. corpora --------------------------------------------------------------
bash "$root/bench/make_corpus.sh" "$corpora/c50" 50
if part build; then
  bash "$root/bench/make_corpus.sh" "$corpora/c10" 10
  bash "$root/bench/make_utf8_corpus.sh" "$corpora/c10" "$corpora/c10utf8"
fi
part tree && bash "$root/bench/make_corpus.sh" --tree "$corpora/tree" "$tree_files"

si_input=$corpora/c50.scriptindex
if part build && { [ ! -f "$si_input" ] || [ "$si_input" -ot "$corpora/c50/stamp" ]; }; then
  say "writing the scriptindex input of the 50 MB corpus ..."
  (cd "$corpora/c50" && awk '
    FNR == 1 { if (records++) print ""; print "path=" FILENAME; prefix = "text=" }
    { print prefix $0; prefix = "=" }' $(sed 's|^corpus/||' list.txt)) > "$si_input.tmp"
  mv "$si_input.tmp" "$si_input"
fi

# browse_text FILE LINES: the first LINES lines of the 50 MB corpus that are
# not empty (160 characters at most, each numbered), the search word once,
# at line LINES - 999; made again when the corpus is newer.
browse_text() {
  local file=$1 lines=$2
  if [ -f "$file" ] && [ ! "$file" -ot "$corpora/c50/stamp" ]; then return 0; fi
  say "writing the $lines-line file for the browser ..."
  (cd "$corpora/c50" && cat $(sed 's|^corpus/||' list.txt)) | tr -d '\r\032' |
    awk -v word="$search_word" -v lines="$lines" '
    length($0) > 0 && n < lines {
      n++;
      text = substr($0, 1, 160);
      if (n == lines - 999) printf "ln%05d %s %s\n", n, word, text;
      else printf "ln%05d %s\n", n, text;
    }' > "$file.tmp"
  [ "$(wc -l < "$file.tmp")" = "$lines" ] || die "the corpus gives fewer than $lines lines for $file"
  [ "$(grep -ci "$search_word" "$file.tmp")" = 1 ] || die "the search word is not unique in $file"
  mv "$file.tmp" "$file"
}
browse_file=$corpora/browse-15000.txt
browse_file40=$corpora/browse-40000.txt
if part browse; then
  browse_text "$browse_file" 15000
  browse_text "$browse_file40" 40000
fi

# The one-line text: ONELINE_WORD, then 15,000,000 bytes of the 50 MB
# corpus with CR, LF and Ctrl-Z as blanks, then ONELINE_WORD again (past
# 1 MiB, where the index holds no exact position) and one LF; made again
# when the corpus is newer.
oneline_word=qzonelinez
oneline_file=$corpora/oneline-15mb.txt
if { part quarry || part query; } &&
   { [ ! -f "$oneline_file" ] || [ "$oneline_file" -ot "$corpora/c50/stamp" ]; }; then
  say "writing the 15 MB one-line text for quarry ..."
  { printf '%s ' "$oneline_word"
    head -c 15000000 < <(cd "$corpora/c50" && cat $(sed 's|^corpus/||' list.txt) | tr '\r\n\032' '   ')
    printf ' %s\n' "$oneline_word"; } > "$oneline_file.tmp"
  mv "$oneline_file.tmp" "$oneline_file"
fi

files50=$(wc -l < "$corpora/c50/list.txt")
bytes50=$(cd "$corpora/c50" && cat $(sed 's|^corpus/||' list.txt) | wc -c)
files10=0 bytes10=0 bytes10utf8=0 filestree=0 bytestree=0
if part build; then
  files10=$(wc -l < "$corpora/c10/list.txt")
  bytes10=$(cd "$corpora/c10" && cat $(sed 's|^corpus/||' list.txt) | wc -c)
  bytes10utf8=$(cd "$corpora/c10utf8" && cat $(sed 's|^corpus/||' list.txt) | wc -c)
fi
if part tree; then
  filestree=$(wc -l < "$corpora/tree/list.txt")
  bytestree=$(cat "$corpora/tree/bytes")
fi

# ---- measuring helpers -------------------------------------------------------
rm -rf "$work"
mkdir -p "$results"

# A fresh working folder NAME for CORPUS (c50 or c10): an empty noise.wds and
# "corpus" pointing to the corpus.
fresh_dir() {
  local dir=$work/$1
  rm -rf "$dir"
  mkdir -p "$dir"
  : > "$dir/noise.wds"
  ln -s "$corpora/$2" "$dir/corpus"
  echo "$dir"
}

# timed NAME DIR COMMAND...: runs COMMAND in DIR with its output to DIR/out.txt,
# appends the wall time (s) to results/NAME.wall and the peak memory (KB) to
# results/NAME.rss; ends the benchmark when COMMAND fails.
timed() {
  local name=$1 dir=$2
  shift 2
  local start end status=0
  # what earlier runs wrote goes to the disk first, so that no run pays for
  # another's write-back
  sync
  start=$(date +%s%N)
  (cd "$dir" && /usr/bin/time -f %M -o "$dir/rss.txt" "$@" > "$dir/out.txt" 2>&1 < /dev/null) || status=$?
  end=$(date +%s%N)
  if [ "$status" -ne 0 ]; then
    tail -n 5 "$dir/out.txt" >&2 || true
    die "$name ended with status $status (working folder $dir)"
  fi
  awk -v s="$start" -v e="$end" 'BEGIN { printf "%.4f\n", (e - s) / 1e9 }' >> "$results/$name.wall"
  tail -n 1 "$dir/rss.txt" >> "$results/$name.rss"
}

# median FILE: the median of the numbers in FILE (one a line), or "-".
median() {
  [ -s "$1" ] || { echo -; return; }
  sort -g "$1" | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

# median_column FILE COLUMN: the median of that column of FILE, or "-".
median_column() {
  [ -s "$1" ] || { echo -; return; }
  awk -v c="$2" '{ print $c }' "$1" | sort -g |
    awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

# renumbered JOURNAL: the journal with its stream names renumbered in order
# of use (each open the next number, each close that of the open stream of
# its name, "S?" when none is open), so that two builds that open and close
# the same files in the same order agree whatever addresses their streams
# had, unless one shows two open streams under one name.
renumbered() {
  awk '
    function named(id) { p = index($0, $2); print substr($0, 1, p - 1) "S" id substr($0, p + length($2)) }
    $1 == "OPENING" { n++; open[$2] = n; named(n); next }
    $1 == "CLOSING" { id = ($2 in open) ? open[$2] : "?"; delete open[$2]; named(id); next }
    { print }' "$1"
}

# same_build A B: the folders A and B of two builds hold the same files with
# the same bytes (the journals renumbered, rss.txt aside).
same_build() {
  local a=$1 b=$2 name
  [ "$(cd "$a" && ls | grep -v '^rss.txt$')" = "$(cd "$b" && ls | grep -v '^rss.txt$')" ] || return 1
  for name in $(cd "$a" && ls | grep -v '^rss.txt$'); do
    if [ "$name" = indxfile.log ]; then
      cmp -s <(renumbered "$a/$name") <(renumbered "$b/$name") || return 1
    elif [ -L "$a/$name" ]; then
      [ "$(readlink "$a/$name")" = "$(readlink "$b/$name")" ] || return 1
    else
      cmp -s "$a/$name" "$b/$name" || return 1
    fi
  done
}
jobs_same=""

# ---- 4. index building -------------------------------------------------------
floor_same=unchecked
part build && cat "$corpora"/c50/*.txt "$corpora"/c10/*.txt "$si_input" > /dev/null  # warm the page cache
part build && for round in $(seq 1 "$runs"); do
  say "index building, round $round of $runs ..."
  d=$(fresh_dir wordcat50 c50)
  timed wordcat50 "$d" "$wordcat" corpus/list.txt "$marker" BENCH
  [ -s "$d/BENCH.ALP" ] || die "wordcat wrote no alphabetic index (see $d/out.txt)"

  # the byte rule (--bytes), which floor_indexer follows too
  db=$(fresh_dir wordcat50bytes c50)
  timed wordcat50bytes "$db" "$wordcat" --bytes corpus/list.txt "$marker" BENCH

  f=$(fresh_dir floor50 c50)
  timed floor50 "$f" "$floor" corpus/list.txt "$marker" BENCH
  if [ "$round" = 1 ]; then
    if cmp -s "$db/BENCH.ALP" "$f/BENCH.ALP" && cmp -s "$db/BENCH.BIN" "$f/BENCH.BIN"; then
      floor_same=yes
    else
      floor_same=NO
      note "floor_indexer's index files differ from wordcat --bytes' (compare $db and $f)"
    fi
  fi

  p=$(fresh_dir pipeline50 c50)
  timed pipeline50 "$p" bash "$root/bench/unix_pipeline.sh" corpus/list.txt PIPE

  if [ "$have_scriptindex" = 1 ]; then
    x=$(fresh_dir scriptindex50 c50)
    timed scriptindex50 "$x" scriptindex "$x/db" "$root/bench/scriptindex.script" "$si_input"
  fi

  k=$(fresh_dir cat50 c50)
  timed cat50 "$k" sh -c 'xargs cat < corpus/list.txt > /dev/null'

  d10=$(fresh_dir wordcat10 c10)
  timed wordcat10 "$d10" "$wordcat" corpus/list.txt "$marker" BENCH
  u10=$(fresh_dir wordcat10utf8 c10utf8)
  timed wordcat10utf8 "$u10" "$wordcat" corpus/list.txt "$marker" BENCH

  # wordcat on each count of workers; in the first round every file the
  # builds leave and the console are compared with -j 1's
  for n in $job_counts; do
    w=$(fresh_dir "wordcat50j$n" c50)
    timed "wordcat50j$n" "$w" "$wordcat" -j "$n" corpus/list.txt "$marker" BENCH
  done
  if [ "$round" = 1 ]; then
    for n in $job_counts; do
      [ "$n" = 1 ] && continue
      if same_build "$work/wordcat50j1" "$work/wordcat50j$n"; then
        jobs_same="$jobs_same -j$n:yes"
      else
        jobs_same="$jobs_same -j$n:NO"
        note "wordcat -j $n left other bytes than -j 1 (compare $work/wordcat50j1 and $work/wordcat50j$n)"
      fi
    done
  fi
done

# ---- 4b. the machine's own text files -----------------------------------------
# The 60,000-file list: -j 1 and the default, in rounds; each build's
# folder is removed after it (its run files and index take a few hundred MB).
part tree && for round in $(seq 1 "$tree_runs"); do
  say "wordcat on $filestree of the machine's text files, round $round of $tree_runs ..."
  for n in 1 "$default_jobs"; do
    t=$(fresh_dir "wordcattreej$n" tree)
    timed "wordcattreej$n" "$t" "$wordcat" -j "$n" corpus/list.txt none TREE
    [ -s "$t/TREE.ALP" ] || die "wordcat -j $n wrote no alphabetic index of the machine's files (see $t/out.txt)"
    rm -rf "$t"
  done
done

# ---- 4c. an index set of the machine's own text files -------------------------
if part setupdate; then
  say "wordcat --update on the machine's text files (bench/set_update.sh) ..."
  bash "$root/bench/set_update.sh" "$build" > "$work/set_update.txt"
fi

# ---- 5. browse and less -----------------------------------------------------
# session NAME SEARCH-KEYS PROGRAM... : two sessions (start then End; start
# then search), appending to results/NAME.start, .end, .search and .rss (the
# larger of the two sessions' peaks). The last line and the hit's line are
# those of $last_line and $hit_line.
last_line=ln15000
hit_line=ln14001
session() {
  local name=$1 search_keys=$2
  shift 2
  local a b quit='\e'
  case $name in less*) quit=q ;; esac
  a=$("$pty" --term "$term" --quit "$quit" --show ln00001 --keys "$end_key" --show "$last_line" -- "$@") ||
    die "$name: the first page or the last page did not show"
  b=$("$pty" --term "$term" --quit "$quit" --show ln00001 --keys "$search_keys" --show "$hit_line" -- "$@") ||
    die "$name: the search hit did not show"
  set -- $a
  echo "$1" >> "$results/$name.start"
  echo "$2" >> "$results/$name.end"
  local rss_a=$3
  set -- $b
  echo "$1" >> "$results/$name.start"
  echo "$2" >> "$results/$name.search"
  echo $(( rss_a > $3 ? rss_a : $3 )) >> "$results/$name.rss"
}

part browse && say "browse and less -i in an 80x25 pty, $pty_runs sessions each ..."
part browse && for round in $(seq 1 "$pty_runs"); do
  session browse "S$search_word\\r" "$browse" "$browse_file"
  if [ "$have_less" = 1 ]; then
    session less "/$search_word\\r" less -i "$browse_file"
  fi
done
part browse && say "browse -u -a and less -i on 40,000 lines, $pty_runs sessions each ..."
last_line=ln40000
hit_line=ln39001
part browse && for round in $(seq 1 "$pty_runs"); do
  session browse40 "S$search_word\\r" "$browse" -u -a "$browse_file40"
  if [ "$have_less" = 1 ]; then
    session less40 "/$search_word\\r" less -i "$browse_file40"
  fi
done

# ---- 5a. browse on an endless pipe -------------------------------------------
# yes | browse -a - in the pty: the first page, then End to the last lines
# copied so far (with the note that more is coming), and the peak memory of
# the session (the largest of the shell, yes and browse with its copier).
part browse && say "yes | browse -a - in an 80x25 pty, $pty_runs sessions ..."
part browse && for round in $(seq 1 "$pty_runs"); do
  a=$("$pty" --term "$term" --show 'Line: 1' --keys "$end_key" --show 'More input is coming' \
        -- sh -c "yes | exec '$browse' -a -") || die "yes | browse -a -: the first page or End did not show"
  set -- $a
  echo "$1" >> "$results/endless.start"
  echo "$2" >> "$results/endless.end"
  echo "$3" >> "$results/endless.rss"
done

# ---- 5b. quarry: a key to the updated list ----------------------------------
# On the index of the 50 MB corpus with the one-line text added: for each
# query, quarry_keys times 100 keys that bring the field to it (a blank
# after the words: they are looked up as they stand; the last letter of a
# prefix: WORD* with the cursor at its end), and wordfind answers the same
# query 100 times (a process each, start-up included).
quarry_queries=("1 word|license| |license"
                "2 words|license software| |license software"
                "3 words|license software warranty| |license software warranty"
                "2-letter prefix|l|i|li*"
                "3-letter prefix|li|c|lic*"
                "the one-line text's word|$oneline_word| |$oneline_word"
                "phrase|\"license software\"| |\"license software\""
                "phrase|\"free software\"| |\"free software\""
                "phrase and NOT|\"free software\" -gpl| |\"free software\" -gpl"
                "NEAR pair|free NEAR/3 software| |free NEAR/3 software")
qdir=$work/quarry50
if part quarry || part query; then
  say "quarry: the index of the 50 MB corpus and the one-line text ..."
  qdir=$(fresh_dir quarry50 c50)
  ln -s "$oneline_file" "$qdir/oneline.txt"
  { cat "$corpora/c50/list.txt"; echo oneline.txt; } > "$qdir/list.txt"
  (cd "$qdir" && "$wordcat" -q list.txt "$marker" BENCH < /dev/null) || die "wordcat failed on $qdir"
fi
part quarry && say "quarry: 100 keys per query, and wordfind 100 times each ..."
q=0
part quarry && for entry in "${quarry_queries[@]}"; do
  IFS='|' read -r label field key words <<< "$entry"
  q=$((q + 1))
  "$quarry_keys" "$qdir" BENCH 100 "$field" "$key" > "$results/quarry$q.keys" ||
    die "quarry_keys failed on '$field$key'"
  for _ in $(seq 1 100); do
    start=$(date +%s%N)
    # shellcheck disable=SC2086
    # (status 1: nothing found, as a phrase may find)
    (cd "$qdir" && "$wordfind" BENCH $words > /dev/null 2>&1) || [ $? -eq 1 ] ||
      die "wordfind failed on '$words'"
    end=$(date +%s%N)
    awk -v s="$start" -v e="$end" 'BEGIN { printf "%.3f\n", (e - s) / 1e6 }' >> "$results/wordfind$q.ms"
  done
done

# ---- 5c. a look-up over a set of members ---------------------------------------
set_counts=(1 4 16 64)
if part sets; then
say "index sets: members of the 50 MB corpus, and look-ups over them ..."
sdir=$(fresh_dir sets50 c50)
(cd "$sdir" && "$wordcat" -q corpus/list.txt "$marker" BENCH < /dev/null) || die "wordcat failed on $sdir"
for n in "${set_counts[@]}"; do
  for k in $(seq 1 "$n"); do
    mdir=$sdir/n$n.set/m$k
    mkdir -p "$mdir"
    : > "$mdir/noise.wds"
    ln -s "$corpora/c50" "$mdir/corpus"
    awk -v k="$k" -v n="$n" -v l="$files50" 'NR > int((k - 1) * l / n) && NR <= int(k * l / n)' \
      "$corpora/c50/list.txt" > "$mdir/member.lst"
    (cd "$mdir" && "$wordcat" -q member.lst "$marker" member < /dev/null) || die "wordcat failed on $mdir"
  done
done
"$set_lookups" "$sdir" BENCH "${set_counts[@]}" > "$results/set_lookups.txt" || die "set_lookups failed"
fi
# ---- 5e. wordfind and look -------------------------------------------------------
if part lookups; then
  say "wordfind and look on the index's words, $lookup_rounds round(s) of 1,000 words ..."
  LOOKUP_ROUNDS=$lookup_rounds bash "$root/bench/wordfind_lookups.sh" "$build" 50 > "$work/lookups.txt" ||
    die "bench/wordfind_lookups.sh failed (see $work/lookups.txt)"
fi
lookups_dir=$build/bench-lookups/corpus-50

# ---- 5d. wordfind: a phrase and a NOT beside the AND of the same words ----
# "label|query": each pair's first is the AND the others are compared with.
query_pairs=("free software|free software" "free software|\"free software\""
             "license software|license software" "license software|\"license software\""
             "license software|license -software")
# On the index of the 50 MB corpus (plain) and on quarry's, which adds the
# one-line text: a phrase of words that text holds reads it whole, past the
# 1 MiB where the index keeps positions.
query_indexes=(plain oneline)
if part query; then
  say "wordfind: the index of the 50 MB corpus alone ..."
  pdir=$(fresh_dir query50 c50)
  (cd "$pdir" && "$wordcat" -q corpus/list.txt "$marker" BENCH < /dev/null) || die "wordcat failed on $pdir"
  say "wordfind: phrases and NOTs beside their ANDs, 100 runs each on both indexes ..."
fi
part query && for where in "${query_indexes[@]}"; do
  dir=$pdir
  [ "$where" = oneline ] && dir=$qdir
  q=0
  for entry in "${query_pairs[@]}"; do
    IFS='|' read -r base query <<< "$entry"
    q=$((q + 1))
    for form in list count; do
      option=""
      [ "$form" = count ] && option=-c
      for _ in $(seq 1 100); do
        start=$(date +%s%N)
        # shellcheck disable=SC2086
        (cd "$dir" && "$wordfind" $option BENCH $query > /dev/null 2>&1) || [ $? -eq 1 ] ||
          die "wordfind failed on '$query'"
        end=$(date +%s%N)
        awk -v s="$start" -v e="$end" 'BEGIN { printf "%.3f\n", (e - s) / 1e6 }' >> "$results/query$where$q.$form.ms"
      done
    done
  done
done

# ---- the table ---------------------------------------------------------------
# row LABEL A B TARGET: medians A and B, their ratio and whether it holds.
row() {
  awk -v label="$1" -v a="$2" -v b="$3" -v target="$4" 'BEGIN {
    if (a == "-" || b == "-" || b + 0 == 0) { printf "  %-34s %10s %10s %8s  <= %-5s %s\n", label, a, b, "-", target, "-"; exit }
    r = a / b;
    printf "  %-34s %10.3f %10.3f %7.2fx  <= %-5s %s\n", label, a, b, r, target "x", (r <= target ? "yes" : "NO");
  }'
}
mb() { awk -v k="$1" 'BEGIN { if (k == "-") print "-"; else printf "%.1f", k / 1024 }'; }

table() {
  local wc50 fl50 pi50 si50 wc10
  wc50=$(median "$results/wordcat50.wall")
  fl50=$(median "$results/floor50.wall")
  pi50=$(median "$results/pipeline50.wall")
  si50=$(median "$results/scriptindex50.wall")
  wc10=$(median "$results/wordcat10.wall")
  echo "Quarry benchmark, $(date -u +%Y-%m-%d) on $(nproc) CPUs ($(uname -m)); Release build"
  if part build; then
  echo
  printf 'Index building: 50 MB corpus (%d files, %d bytes), medians of %d runs\n' "$files50" "$bytes50" "$runs"
  printf '  %-34s %10s %10s\n' program "wall s" "peak MB"
  printf '  %-34s %10s %10s\n' wordcat "$wc50" "$(mb "$(median "$results/wordcat50.rss")")"
  printf '  %-34s %10s %10s\n' "wordcat --bytes" "$(median "$results/wordcat50bytes.wall")" \
    "$(mb "$(median "$results/wordcat50bytes.rss")")"
  printf '  %-34s %10s %10s\n' "floor_indexer (same index: $floor_same)" "$fl50" "$(mb "$(median "$results/floor50.rss")")"
  printf '  %-34s %10s %10s\n' "Unix pipeline (awk, sort, awk)" "$pi50" "$(mb "$(median "$results/pipeline50.rss")")"
  printf '  %-34s %10s %10s\n' "cat of every file" "$(median "$results/cat50.wall")" "$(mb "$(median "$results/cat50.rss")")"
  if [ "$have_scriptindex" = 1 ]; then
    printf '  %-34s %10s %10s\n' "scriptindex (Xapian)" "$si50" "$(mb "$(median "$results/scriptindex50.rss")")"
  else
    printf '  %-34s %10s %10s\n' "scriptindex (Xapian)" skipped -
  fi
  echo
  printf '  %-34s %10s %10s %8s  %-8s %s\n' ratio "a" "b" "a/b" target holds
  row "wordcat / floor_indexer" "$wc50" "$fl50" 2.0
  row "wordcat / Unix pipeline" "$wc50" "$pi50" 0.2
  row "wordcat / scriptindex" "$wc50" "$si50" 0.2
  echo
  printf 'wordcat reading UTF-8 (the default) and bytes (--bytes); per MB: the 10 MB corpus and\n'
  printf 'its UTF-8-heavy copy (%d bytes, about a third of them in characters above U+007F)\n' "$bytes10utf8"
  printf '  %-34s %10s %10s %8s  %-8s %s\n' ratio "a" "b" "a/b" target holds
  row "UTF-8 / --bytes, 50 MB corpus" "$wc50" "$(median "$results/wordcat50bytes.wall")" 1.03
  row "UTF-8-heavy / 10 MB, s per MB" \
    "$(awk -v t="$(median "$results/wordcat10utf8.wall")" -v b="$bytes10utf8" 'BEGIN { printf "%.4f", t * 1e6 / b }')" \
    "$(awk -v t="$wc10" -v b="$bytes10" 'BEGIN { printf "%.4f", t * 1e6 / b }')" 1.5
  echo
  printf 'wordcat on N workers (-j N), 50 MB corpus; files and console the same as -j 1:%s\n' "${jobs_same:- unchecked}"
  printf '  %-34s %10s %10s %10s\n' workers "wall s" "peak MB" "vs -j 1"
  local j1 jn
  j1=$(median "$results/wordcat50j1.wall")
  for n in $job_counts; do
    jn=$(median "$results/wordcat50j$n.wall")
    printf '  %-34s %10s %10s %10s\n' "-j $n" "$jn" "$(mb "$(median "$results/wordcat50j$n.rss")")" \
      "$(awk -v a="$jn" -v b="$j1" 'BEGIN { if (a == "-" || b == "-" || b + 0 == 0) print "-"; else printf "%.2fx", a / b }')"
  done
  printf '  (the row "wordcat" above is the default: %d workers on this machine)\n' "$default_jobs"
  printf '  %-34s %10s %10s %8s  %-8s %s\n' ratio "a" "b" "a/b" target holds
  row "wordcat default / floor_indexer" "$wc50" "$fl50" 0.15
  row "wordcat default / cat of every file" "$wc50" "$(median "$results/cat50.wall")" 3.0
  row "wordcat default / Unix pipeline" "$wc50" "$pi50" 0.1
  row "wordcat -j 1 / floor_indexer" "$j1" "$fl50" 1.0
  row "60,000 files, default / floor, s/MB" \
    "$(awk -v t="$(median "$results/wordcattreej$default_jobs.wall")" -v b="$bytestree" 'BEGIN { printf "%.5f", t * 1e6 / b }')" \
    "$(awk -v t="$fl50" -v b="$bytes50" 'BEGIN { printf "%.5f", t * 1e6 / b }')" 0.2
  printf '  peak memory at 8 workers: %s MB, at the default: %s MB (target: at most 32 MB)\n' \
    "$(mb "$(median "$results/wordcat50j8.rss")")" "$(mb "$(median "$results/wordcat50.rss")")"
  fi
  if part build || part tree; then
  echo
  printf 'wordcat by the number of files: the 50 MB corpus and %d of the machine'"'"'s text files\n' "$filestree"
  printf '(under /usr/include, /usr/lib, /usr/share), medians of %d and %d runs\n' "$runs" "$tree_runs"
  printf '  %-34s %8s %10s %8s %8s %8s %8s\n' corpus files MB "-j 1 s" "-j 1 MB" "-j $default_jobs s" "-j $default_jobs MB"
  printf '  %-34s %8d %10.1f %8s %8s %8s %8s\n' "50 MB corpus" "$files50" \
    "$(awk -v b="$bytes50" 'BEGIN { print b / 1e6 }')" \
    "$(median "$results/wordcat50j1.wall")" "$(mb "$(median "$results/wordcat50j1.rss")")" \
    "$(median "$results/wordcat50.wall")" "$(mb "$(median "$results/wordcat50.rss")")"
  printf '  %-34s %8d %10.1f %8s %8s %8s %8s\n' "machine's text files" "$filestree" \
    "$(awk -v b="$bytestree" 'BEGIN { print b / 1e6 }')" \
    "$(median "$results/wordcattreej1.wall")" "$(mb "$(median "$results/wordcattreej1.rss")")" \
    "$(median "$results/wordcattreej$default_jobs.wall")" "$(mb "$(median "$results/wordcattreej$default_jobs.rss")")"
  printf '  (targets on the machine'"'"'s files: at most 16 MB at -j 1 and 40 MB at the default, flat in the\n'
  printf '  number of files)\n'
  fi
  if part setupdate; then
  echo
  sed '1{/^$/d}' "$work/set_update.txt"
  fi
  if part build; then
  echo
  printf 'wordcat peak memory (target: at most 10 MB, the same for both corpora, for the\n'
  printf 'sequential build: -j 1 on the 50 MB corpus %s MB; the default below)\n' \
    "$(mb "$(median "$results/wordcat50j1.rss")")"
  printf '  10 MB corpus (%d files): %s MB in %s s;  50 MB corpus: %s MB in %s s\n' "$files10" \
    "$(mb "$(median "$results/wordcat10.rss")")" "$wc10" "$(mb "$(median "$results/wordcat50.rss")")" "$wc50"
  fi
  if part browse; then
  echo
  printf 'browse vs less -i: 15,000-line file in an 80x25 pty (TERM=%s), medians of %d sessions\n' "$term" "$pty_runs"
  printf '  %-34s %10s %10s %8s  %-8s %s\n' step "browse ms" "less ms" ratio target holds
  row "start to a stable first page" "$(median "$results/browse.start")" "$(median "$results/less.start")" 1.0
  row "End to the last page" "$(median "$results/browse.end")" "$(median "$results/less.end")" 0.25
  row "search of ~14,000 lines to its hit" "$(median "$results/browse.search")" "$(median "$results/less.search")" 0.15
  row "peak memory (MB)" "$(mb "$(median "$results/browse.rss")")" "$(mb "$(median "$results/less.rss")")" 1.0
  echo
  printf 'browse -u -a vs less -i: 40,000-line file in an 80x25 pty, medians of %d sessions\n' "$pty_runs"
  printf '  %-34s %10s %10s %8s  %-8s %s\n' step "browse ms" "less ms" ratio target holds
  row "start to a stable first page" "$(median "$results/browse40.start")" "$(median "$results/less40.start")" 1.0
  row "End to the last page" "$(median "$results/browse40.end")" "$(median "$results/less40.end")" 0.25
  row "search of ~39,000 lines to its hit" "$(median "$results/browse40.search")" "$(median "$results/less40.search")" 0.15
  row "peak memory (MB)" "$(mb "$(median "$results/browse40.rss")")" "$(mb "$(median "$results/less40.rss")")" 1.0
  echo
  printf 'browse -a on an endless pipe (yes | browse -a -; the copy runs 16 MiB ahead), medians of %d sessions\n' "$pty_runs"
  printf '  %-34s %10s\n' "start to a stable first page (ms)" "$(median "$results/endless.start")"
  printf '  %-34s %10s\n' "End to the last lines copied (ms)" "$(median "$results/endless.end")"
  printf '  %-34s %10s\n' "peak memory (MB)" "$(mb "$(median "$results/endless.rss")")"
  fi
  if part quarry; then
  echo
  printf 'quarry: a key to the updated list on the 50 MB index with a 15 MB one-line text (%d documents), ms: median\n' "$((files50 + 1))"
  printf '  and worst of 100 keys (look-up, list and preview drawn, one core; a phrase or NEAR pair settled once is kept\n'
  printf '  between keys), and the screen'"'"'s first answer to the field (nothing of it asked before); wordfind: the same\n'
  printf '  query, 100 runs (process start included)\n'
  printf '  %-38s %9s %9s %9s %9s %9s %9s  %s\n' query documents "median" "worst" "first" "wordfind" "worst" "quarry's worst < 50 ms"
  local q=0 entry label field key words med worst docs first wmed wworst
  for entry in "${quarry_queries[@]}"; do
    IFS='|' read -r label field key words <<< "$entry"
    q=$((q + 1))
    read -r med worst docs first < "$results/quarry$q.keys"
    wmed=$(median "$results/wordfind$q.ms")
    wworst=$(sort -g "$results/wordfind$q.ms" | tail -n 1)
    awk -v l="$label ($words)" -v d="$docs" -v m="$med" -v w="$worst" -v f="$first" -v fm="$wmed" -v fw="$wworst" \
      'BEGIN { printf "  %-38s %9s %9.2f %9.2f %9.2f %9.2f %9.2f  %s\n", l, d, m, w, f, fm, fw, (w < 50 ? "yes" : "NO") }'
  done
  fi
  if part sets; then
  echo
  printf 'a look-up over an index set of N members vs one index of the same texts (the 50 MB corpus),\n'
  printf '  ms per look-up (open, look up, name, titles, close), mean of 600\n'
  printf '  %-34s %10s %10s %10s %8s  %s\n' members set index bound "a/b" "holds (same documents)"
  local n set_ms index_ms bound same
  while read -r n set_ms index_ms bound same; do
    awk -v n="$n" -v s="$set_ms" -v i="$index_ms" -v b="$bound" -v same="$same" 'BEGIN {
      printf "  %-34s %10.3f %10.3f %10.3f %7.2fx  %s (%s)\n", n, s, i, b, s / i, (s <= b ? "yes" : "NO"), same }'
  done < "$results/set_lookups.txt"
  fi
  if part query; then
  echo
  local base query targets where
  for where in "${query_indexes[@]}"; do
  if [ "$where" = plain ]; then
    printf 'wordfind: the query language on the index of the 50 MB corpus, ms, medians of 100 runs (process start included)\n'
  else
    echo
    printf 'the same on quarry'"'"'s index (the 50 MB corpus and the 15 MB one-line text, which holds both words of each phrase)\n'
  fi
  printf '  %-34s %10s %10s %8s  %-8s %s\n' query "query ms" "AND ms" ratio target holds
  q=0
  for entry in "${query_pairs[@]}"; do
    IFS='|' read -r base query <<< "$entry"
    q=$((q + 1))
    case "$query" in
      \"*) targets=3.0 ;;
      *-*) targets=1.2 ;;
      *) continue ;;
    esac
    # the AND: the pair whose query is this one's base
    local and=0 j=0 other
    for other in "${query_pairs[@]}"; do
      j=$((j + 1))
      [ "${other#*|}" = "$base" ] && and=$j
    done
    row "$query" "$(median "$results/query$where$q.list.ms")" "$(median "$results/query$where$and.list.ms")" "$targets"
    row "$query (-c)" "$(median "$results/query$where$q.count.ms")" "$(median "$results/query$where$and.count.ms")" "$targets"
  done
  done
  fi
  if part lookups; then
  echo
  printf 'wordfind beside look(1) on the sorted list of the index'"'"'s words (bench/wordfind_lookups.sh):\n'
  sed -n '/look-up words/,$p' "$work/lookups.txt"
  printf '  %-34s %10s %10s %8s  %-8s %s\n' ratio "a" "b" "a/b" target holds
  row "wordfind / look, ms to first line" "$(median_column "$lookups_dir/wordfind.ms" 1)" \
    "$(median_column "$lookups_dir/look.ms" 1)" 1.0
  fi
  for n in "${notes[@]+"${notes[@]}"}"; do echo "note: $n"; done
}

table | tee "$build/bench-results.txt"

# ---- 6. microbenchmarks ------------------------------------------------------
if [ "$micro" = 1 ] && [ -x "$build/bench/micro_bench" ]; then
  say "microbenchmarks ..."
  # the modules print their console lines to standard output: keep them apart
  "$build/bench/micro_bench" --benchmark_out="$work/micro.txt" --benchmark_out_format=console \
    > /dev/null 2> "$work/micro.err" || die "micro_bench failed (see $work/micro.err)"
  { echo; echo "Microbenchmarks (Google Benchmark)"; sed -n '/^Benchmark/,$p' "$work/micro.txt"; } |
    tee -a "$build/bench-results.txt"
fi
say "table kept in $build/bench-results.txt"
