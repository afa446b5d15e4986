#!/usr/bin/env bash
# Where the time goes: profiles of wordcat and browse on the benchmark's
# inputs (not a test). Run `make bench` first: it leaves the Release build,
# the corpora and the pty driver in BENCH_BUILD (default build-release).
#
#   bash bench/profile.sh [wordcat|browse|all]
#
# wordcat: perf record (software clock, so it works without hardware
# counters) over the 50 MB corpus, then the top symbols by self time with
# the split between user and kernel time; without perf, callgrind over the
# 10 MB corpus. browse: callgrind over a session in the pty (start, then the
# search of ~14,000 lines to its hit), top functions inclusive and by self
# cost. Profiles are kept in BENCH_BUILD/bench-profile/.
set -eu  # no pipefail: the reports end in head, which closes its pipe early
export LC_ALL=C

root=$(cd "$(dirname "$0")/.." && pwd)
build=${BENCH_BUILD:-$root/build-release}
case "$build" in /*) ;; *) build=$root/$build ;; esac
what=${1:-all}
corpora=$build/bench-corpus
out=$build/bench-profile
top=${BENCH_PROFILE_TOP:-15}

[ -x "$build/wordcat" ] && [ -x "$build/bench/pty_driver" ] && [ -f "$corpora/c50/stamp" ] ||
  { echo "profile: run make bench first (no build or corpora in $build)" >&2; exit 1; }
mkdir -p "$out"

fresh_dir() {  # NAME CORPUS
  local dir=$out/$1
  rm -rf "$dir"
  mkdir -p "$dir"
  : > "$dir/noise.wds"
  ln -s "$corpora/$2" "$dir/corpus"
  echo "$dir"
}

profile_wordcat() {
  if command -v perf > /dev/null && perf stat -e cpu-clock true > /dev/null 2>&1; then
    local dir
    dir=$(fresh_dir wordcat-perf c50)
    echo "== wordcat, 50 MB corpus, perf (cpu-clock) =="
    (cd "$dir" && perf record -q -e cpu-clock -F 2000 -o "$out/wordcat.perf" \
      "$build/wordcat" corpus/list.txt XXXXXXX BENCH > console.txt 2>&1)
    echo "-- share by object (kernel = system calls: opens, closes, reads, writes)"
    perf report -i "$out/wordcat.perf" --no-children --sort dso --stdio 2>/dev/null | grep '%' | head -5
    echo "-- top symbols, self"
    perf report -i "$out/wordcat.perf" --no-children --sort dso,symbol --stdio 2>/dev/null |
      grep '%' | head -n "$top" | cut -c1-150
  else
    echo "profile: perf is not usable here; using callgrind on the 10 MB corpus" >&2
  fi
  if command -v valgrind > /dev/null; then
    local dir
    dir=$(fresh_dir wordcat-callgrind c10)
    echo "== wordcat, 10 MB corpus, callgrind (instructions) =="
    (cd "$dir" && valgrind -q --tool=callgrind --callgrind-out-file="$out/wordcat.callgrind" \
      "$build/wordcat" corpus/list.txt XXXXXXX BENCH > console.txt 2>&1)
    echo "-- inclusive"
    callgrind_annotate --inclusive=yes "$out/wordcat.callgrind" 2>/dev/null |
      sed -n '/file:function/,$p' | sed -n "3,$((top + 8))p" | cut -c1-150
    echo "-- self"
    callgrind_annotate "$out/wordcat.callgrind" 2>/dev/null |
      sed -n '/file:function/,$p' | sed -n "3,$((top + 2))p" | cut -c1-150
  fi
}

profile_browse() {
  command -v valgrind > /dev/null || { echo "profile: valgrind is missing: no browse profile" >&2; return; }
  echo "== browse, start and a search of ~14,000 lines, callgrind (instructions) =="
  "$build/bench/pty_driver" --timeout-ms 120000 --show ln00001 --keys 'Sqzxjvwkq\r' --show ln14001 -- \
    valgrind -q --tool=callgrind --callgrind-out-file="$out/browse.callgrind" \
    "$build/browse" "$corpora/browse-15000.txt" > /dev/null
  echo "-- inclusive"
  callgrind_annotate --inclusive=yes "$out/browse.callgrind" 2>/dev/null |
    sed -n '/file:function/,$p' | sed -n "3,$((top + 8))p" | cut -c1-150
  echo "-- self"
  callgrind_annotate "$out/browse.callgrind" 2>/dev/null |
    sed -n '/file:function/,$p' | sed -n "3,$((top + 2))p" | cut -c1-150
}

case "$what" in
  wordcat) profile_wordcat ;;
  browse) profile_browse ;;
  all) profile_wordcat; profile_browse ;;
  *) echo "usage: profile.sh [wordcat|browse|all]" >&2; exit 2 ;;
esac
