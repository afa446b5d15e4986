#!/usr/bin/env bash
# Installs the build folder $1 into a temporary prefix and runs the installed
# programs from an empty scratch folder: the programs must land in bin/, each
# manual page made from man/*.in in share/man/manN/, and the installed
# programs must behave as the built ones on their simplest calls; the shell
# completion lands where bash and zsh look for it.
set -u
build=$(cd "$1" && pwd)
top=$(cd "$(dirname "$0")/../.." && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
prefix=$tmp/prefix
status=0
fail() { echo "FAIL: $*"; status=1; }

if ! cmake --install "$build" --prefix "$prefix" >"$tmp/install.log" 2>&1; then
  cat "$tmp/install.log"
  echo "FAIL: cmake --install $build --prefix $prefix"
  exit 1
fi

programs="wordcat browse nullrun wordfind quarry"
for p in $programs; do
  [ -x "$prefix/bin/$p" ] || fail "$p is not installed in bin/"
done

work=$tmp/work
mkdir "$work"
cd "$work" || exit 1

# nullrun: any arguments, nothing read or written, status 0.
"$prefix/bin/nullrun" one two --help </dev/null >"$tmp/out" 2>"$tmp/err"
rc=$?
[ "$rc" -eq 0 ] || fail "nullrun exited $rc, expected 0"
if [ -s "$tmp/out" ] || [ -s "$tmp/err" ]; then fail "nullrun wrote output"; fi

# wordcat without arguments: banner and usage text, status 2, no file written.
"$prefix/bin/wordcat" </dev/null >"$tmp/out" 2>"$tmp/err"
rc=$?
[ "$rc" -eq 2 ] || fail "wordcat without arguments exited $rc, expected 2"
grep -qF 'Quarry Indexer  version 1.52' "$tmp/out" || fail "wordcat printed no banner"
grep -qxF 'USAGE:  wordcat  list_of_files_file  doc_sep_marker  index_name' "$tmp/out" ||
  fail "wordcat printed no usage text"

# browse: the version, and a wrong option refused with status 99. (Without
# arguments and without a terminal it would read standard input.)
out=$("$prefix/bin/browse" --version 2>&1); rc=$?
[ "$rc" -eq 0 ] && [[ "$out" == "browse "* ]] || fail "browse --version: status $rc, '$out'"
"$prefix/bin/browse" -x </dev/null >"$tmp/out" 2>"$tmp/err"
rc=$?
[ "$rc" -eq 99 ] || fail "browse -x exited $rc, expected 99"
grep -qF "browse: unknown option '-x'" "$tmp/err" || fail "browse -x said '$(cat "$tmp/err")'"

# wordfind: the version, and status 2 for an index that is not there.
out=$("$prefix/bin/wordfind" --version 2>&1); rc=$?
[ "$rc" -eq 0 ] && [ "$out" = "wordfind 1.52" ] || fail "wordfind --version gave '$out' with status $rc"
"$prefix/bin/wordfind" NOSUCH word >/dev/null 2>&1; rc=$?
[ "$rc" -eq 2 ] || fail "wordfind on a missing index exited $rc, expected 2"

# quarry: the version, and status 2 for an index that is not there (before
# any terminal is needed).
out=$("$prefix/bin/quarry" --version 2>&1); rc=$?
[ "$rc" -eq 0 ] && [[ "$out" == "quarry "* ]] || fail "quarry --version gave '$out' with status $rc"
"$prefix/bin/quarry" NOSUCH </dev/null >/dev/null 2>&1; rc=$?
[ "$rc" -eq 2 ] || fail "quarry on a missing index exited $rc, expected 2"

if [ -n "$(ls -A "$work")" ]; then fail "files left in the working folder: $(ls -A "$work")"; fi

# Manual pages: every page the build made from man/*.in installed unchanged
# under its section.
for name in wordcat.1 wordcat.5 browse.1 nullrun.1 wordfind.1 quarry.1; do
  [ -f "$top/man/$name.in" ] || fail "man/$name.in is missing from the source tree"
done
for source in "$top"/man/*.in; do
  [ -f "$source" ] || continue
  name=$(basename "$source" .in)
  page=$build/man/$name
  installed=$prefix/share/man/man${name##*.}/$name
  if [ ! -f "$page" ]; then
    fail "the build made no $page"
  elif [ ! -f "$installed" ]; then
    fail "$name is not installed as $installed"
  elif ! cmp -s "$page" "$installed"; then
    fail "$installed differs from $page"
  fi
done
if command -v man >/dev/null 2>&1; then
  for ref in "1 wordcat" "5 wordcat" "1 browse" "1 nullrun" "1 wordfind" "1 quarry"; do
    # shellcheck disable=SC2086
    found=$(man -M "$prefix/share/man" -w $ref 2>/dev/null)
    case $found in
      "$prefix"/*) ;;
      *) fail "man -M $prefix/share/man does not find $ref" ;;
    esac
  done
fi

# Shell completion: the bash script under each program's name, where
# bash-completion looks a program up, and it completes that program in a
# fresh bash; the zsh function on zsh's path.
for p in wordcat wordfind browse quarry; do
  script=$prefix/share/bash-completion/completions/$p
  if [ ! -f "$script" ]; then
    fail "no bash completion installed as $script"
  elif ! cmp -s "$script" "$top/completion/quarry.bash"; then
    fail "$script differs from completion/quarry.bash"
  elif ! bash -c '. "$1" && complete -p "$2"' _ "$script" "$p" >/dev/null 2>&1; then
    fail "$script does not set up the completion of $p"
  fi
done
[ -f "$prefix/share/zsh/site-functions/_quarry" ] || fail "no zsh completion in share/zsh/site-functions"

[ "$status" -eq 0 ] && echo "installed into a temporary prefix: programs, manual pages and completion in place"
exit "$status"
