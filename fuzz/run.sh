#!/usr/bin/env bash
# Runs every fuzz target of a fuzz build for SECONDS each, JOBS at a time,
# over its committed seeds.
#
#   bash fuzz/run.sh BUILD SECONDS [JOBS] [keep|fresh]
#
# Target fuzz_NAME reads the seeds in fuzz/corpus/NAME/ (never written to)
# and keeps what it finds in BUILD/corpus/NAME/ ("keep", the default: a
# longer run goes on from where the last one stopped) or starts from the
# seeds alone ("fresh": a short run is not slowed down by replaying all
# that earlier runs found). A crash, leak, sanitizer
# report, broken property, timeout or exit is saved as
# BUILD/findings/NAME-crash-* (or -leak-, -timeout-, ...) and fails the run;
# each target's log is BUILD/logs/NAME.log. At the end one line per target
# gives its runs and CPU time, and a total.
set -u
build=$(cd "${1:?usage: run.sh BUILD SECONDS [JOBS]}" && pwd)
seconds=${2:?usage: run.sh BUILD SECONDS [JOBS]}
jobs=${3:-$(nproc 2>/dev/null || echo 2)}
corpus_mode=${4:-keep}
here=$(cd "$(dirname "$0")" && pwd)

mkdir -p "$build/corpus" "$build/findings" "$build/logs" "$build/times"
targets=()
for program in "$build"/fuzz_*; do
  [ -x "$program" ] && targets+=("$(basename "$program")")
done
[ ${#targets[@]} -gt 0 ] || { echo "no fuzz targets in $build"; exit 1; }

# Leak checks need ptrace; where that is refused, run without them.
leak_flag=
if ! "$build/${targets[0]}" -runs=1 >/dev/null 2>&1 </dev/null; then
  if "$build/${targets[0]}" -runs=1 -detect_leaks=0 >/dev/null 2>&1 </dev/null; then
    echo "note: LeakSanitizer does not work here; fuzzing without leak checks"
    leak_flag=-detect_leaks=0
    export ASAN_OPTIONS=detect_leaks=0
  fi
fi

run_one() {
  local program=$1 name=${1#fuzz_}
  local seeds=$here/corpus/$name
  local found=$build/corpus/$name
  [ "$corpus_mode" = fresh ] && found=$build/corpus-fresh/$name && rm -rf "$found"
  mkdir -p "$found"
  local dirs=("$found")
  [ -d "$seeds" ] && dirs+=("$seeds")
  local TIMEFORMAT='%U %S'
  { time "$build/$program" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -print_final_stats=1 $leak_flag -artifact_prefix="$build/findings/$name-" \
      "${dirs[@]}" >"$build/logs/$name.log" 2>&1 </dev/null
    echo $? >"$build/times/$name.status"; } 2>"$build/times/$name.cpu"
}

running=0
for t in "${targets[@]}"; do
  if [ "$running" -ge "$jobs" ]; then wait -n; running=$((running - 1)); fi
  run_one "$t" &
  running=$((running + 1))
done
wait

status=0
total=0
printf '%-22s %10s %9s  %s\n' target runs cpu_s result
for t in "${targets[@]}"; do
  name=${t#fuzz_}
  rc=$(cat "$build/times/$name.status" 2>/dev/null || echo 1)
  cpu=$(awk '{ printf "%.1f", $1 + $2 }' "$build/times/$name.cpu" 2>/dev/null)
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$build/logs/$name.log" | tail -1)
  total=$(awk -v a="$total" -v b="${cpu:-0}" 'BEGIN { printf "%.1f", a + b }')
  result=ok
  if [ "$rc" != 0 ]; then
    result="FAILED (status $rc, log $build/logs/$name.log)"
    status=1
  fi
  printf '%-22s %10s %9s  %s\n' "$name" "${runs:-?}" "${cpu:-?}" "$result"
done
echo "fuzzers' total CPU time: ${total} s"

if [ "$status" -ne 0 ]; then
  for t in "${targets[@]}"; do
    name=${t#fuzz_}
    [ "$(cat "$build/times/$name.status" 2>/dev/null)" = 0 ] && continue
    echo "---- $name ----"
    grep -v '^#[0-9]' "$build/logs/$name.log" | tail -40
  done
  echo "findings (add each to fuzz/corpus/<target>/ once fixed):"
  ls "$build/findings"
fi
exit $status
