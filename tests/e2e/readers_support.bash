# Readers beside a writer, for the scripts that check what wordfind answers
# while wordcat replaces what it reads; sourced after script_support.bash.
# The writer's renames are slowed by a preloaded stand-in for rename(2)
# (the test library slow_rename, $slow), so that readers and the writer meet.
# Background processes are kept in pids and killed at exit.
slow=$build/libslow_rename.so
[ -f "$slow" ] || { echo "FAIL: $slow is not built"; exit 1; }
# The writer whose renames it slows: wordcat linked to the shared libraries
# (the program itself may be linked statically, and then loads none).
slowable_wordcat=$build/wordcat_preloadable
[ -x "$slowable_wordcat" ] || { echo "FAIL: $slowable_wordcat is not built"; exit 1; }
# A sanitizer build's programs tolerate the preloaded library.
export ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0:detect_leaks=0
pids=()
trap 'for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done; wait 2>/dev/null; rm -rf "$scratch"' EXIT

# readers_during ROUNDS WRITE: three readers write what the script's `answer`
# prints to answer.R.N, over and over, while WRITE LIST runs ROUNDS times
# with the lists b.lst and a.lst in turn; every answer file is left for the
# script to judge.
readers_during() {
  local rounds=$1 write=$2 round list
  reader() {
    local n=0
    while [ ! -e stop ]; do
      answer > "answer.$1.$n"
      n=$((n + 1))
    done
  }
  rm -f stop
  for r in 1 2 3; do reader "$r" & pids+=($!); done
  for round in $(seq 1 "$rounds"); do
    if [ $((round % 2)) = 1 ]; then list=b.lst; else list=a.lst; fi
    "$write" "$list" || fail "round $round ($write $list) failed"
  done
  touch stop
  wait "${pids[@]}"
  pids=()
}
