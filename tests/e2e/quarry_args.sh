#!/usr/bin/env bash
# quarry's command line and exit statuses, without a terminal: --help,
# --version, usage errors, a missing or damaged index (wordfind's messages,
# status 2, before any terminal is needed), and no terminal (status 1).
# The build folder is $1.
set -u
build=$(cd "$1" && pwd)
quarry=$build/quarry
wordfind=$build/wordfind
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
status=0
fail() { echo "FAIL: $*"; status=1; }

# Runs quarry with "$@" (no terminal); sets rc, out, err.
run() {
  "$quarry" "$@" </dev/null >"$tmp/out" 2>"$tmp/err"
  rc=$?
  out=$(cat "$tmp/out")
  err=$(cat "$tmp/err")
}

run --version
version=$(sed -n 's/^#define QUARRY_VERSION "\(.*\)"$/\1/p' "$build/generated/quarry_version.h")
[ "$rc" -eq 0 ] && [ "$out" = "quarry $version" ] || fail "--version: status $rc, '$out'"
run --help
[ "$rc" -eq 0 ] || fail "--help: status $rc"
grep -q '^Usage: quarry \[-d DIR\] NAME \[WORD...\]' "$tmp/out" || fail "--help printed no usage line"
"$quarry" --help >/dev/full 2>"$tmp/err"
[ $? -eq 2 ] || fail "--help to a full device does not fail"
[ "$(cat "$tmp/err")" = "quarry: cannot write to standard output: No space left on device" ] ||
  fail "--help to a full device: '$(cat "$tmp/err")'"

for row in "no index name given|" "unknown option '-x'|-x IDX" "option '-d' needs a folder|IDX -d"; do
  message=${row%%|*}
  # shellcheck disable=SC2086
  run ${row#*|}
  [ "$rc" -eq 2 ] || fail "$message: status $rc, expected 2"
  [ "$(head -n 1 "$tmp/err")" = "quarry: $message" ] || fail "$message: '$err'"
  grep -qF "Usage: quarry" "$tmp/err" || fail "$message: no usage line"
  [ -z "$out" ] || fail "$message: output on standard output"
done

# A missing and a damaged index: the message wordfind gives, status 2.
mkdir "$tmp/idx"
cd "$tmp/idx" || exit 1
printf 'the harbour wall\n' >a.txt
printf 'a.txt\n' >list.lst
: >noise.wds
"$build/wordcat" list.lst XXXXXXX IDX >/dev/null 2>&1 || fail "wordcat did not build the index"
run -d "$tmp/idx" MISSING
[ "$rc" -eq 2 ] || fail "missing index: status $rc"
"$wordfind" -d "$tmp/idx" MISSING harbour 2>"$tmp/wf_err" >/dev/null
[ "$err" = "$(sed 's/^wordfind:/quarry:/' "$tmp/wf_err")" ] ||
  fail "missing index: '$err', wordfind says '$(cat "$tmp/wf_err")'"
cp IDX.BIN good.bin
printf 'xyz' >>IDX.BIN
run IDX harbour
[ "$rc" -eq 2 ] || fail "damaged index: status $rc"
"$wordfind" IDX harbour 2>"$tmp/wf_err" >/dev/null
[ "$err" = "$(sed 's/^wordfind:/quarry:/' "$tmp/wf_err")" ] ||
  fail "damaged index: '$err', wordfind says '$(cat "$tmp/wf_err")'"
cp good.bin IDX.BIN

# No terminal: a message, status 1, nothing on standard output.
run IDX harbour
[ "$rc" -eq 1 ] || fail "without a terminal: status $rc, expected 1"
[ "$err" = "quarry: standard input and output must be a terminal" ] || fail "without a terminal: '$err'"
[ -z "$out" ] || fail "without a terminal: output on standard output"
exit $status
