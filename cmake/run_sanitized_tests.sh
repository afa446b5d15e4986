#!/usr/bin/env bash
# Runs every test of a sanitizer build (made with cmake/sanitize.cmake) and
# fails when a test fails or when any program left a sanitizer report.
#
#   bash cmake/run_sanitized_tests.sh BUILD [JOBS] [REGEX]
#
# With REGEX only the tests whose names match it run (ctest -R).
# Reports land in BUILD/sanitizer-reports/report.<pid> (compiled into the
# programs); the folder is emptied first and printed when not empty after.
set -u
build=${1:?usage: run_sanitized_tests.sh BUILD [JOBS] [REGEX]}
jobs=${2:-$(nproc 2>/dev/null || echo 2)}
only=()
[ -n "${3:-}" ] && only=(-R "$3")
reports=$build/sanitizer-reports

mkdir -p "$reports"
rm -f "$reports"/report.*

# Leak checking was compiled in when it worked at configure time; check it
# still works in this environment (a tracer above us makes LeakSanitizer
# fail in every process) and turn it off with a notice if not.
if [ -x "$build/nullrun" ] && ! "$build/nullrun" >/dev/null 2>&1; then
  if ASAN_OPTIONS=detect_leaks=0 "$build/nullrun" >/dev/null 2>&1; then
    echo "note: LeakSanitizer does not work here; running without leak checks"
    export ASAN_OPTIONS=detect_leaks=0
    rm -f "$reports"/report.*
  else
    echo "the sanitizer build's programs do not run:"
    cat "$reports"/report.* 2>/dev/null
    exit 1
  fi
fi

status=0
(cd "$build" && ctest --output-on-failure -j "$jobs" "${only[@]}") || status=1

shopt -s nullglob
found=("$reports"/report.*)
if [ ${#found[@]} -ne 0 ]; then
  echo "---- ${#found[@]} sanitizer report(s) ----"
  for f in "${found[@]}"; do
    echo "== $f"
    cat "$f"
  done
  status=1
fi
exit $status
