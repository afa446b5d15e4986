#!/usr/bin/env bash
# Renders every manual page the build folder $1 made from man/*.in (the
# pages that are installed) the way man(1) does and fails on any warning of
# the formatter (bad macros, unknown escapes, lines that cannot be broken),
# on pages that are not plain ASCII, on a page whose title line does not
# name the page's own file, and on a page missing from the build or with a
# placeholder left in it.
set -u
build=$(cd "${1:?usage: manpages.sh BUILD}" && pwd)
top=$(cd "$(dirname "$0")/../.." && pwd)
status=0
fail() { echo "FAIL: $*"; status=1; }

if ! command -v groff >/dev/null 2>&1; then
  echo "FAIL: groff is needed to check the manual pages (Debian package groff-base)"
  exit 1
fi
shopt -s nullglob
sources=("$top"/man/*.in)
[ ${#sources[@]} -gt 0 ] || { echo "FAIL: no manual pages in $top/man"; exit 1; }
pages=()
for source in "${sources[@]}"; do
  name=$(basename "$source" .in)
  if [ -f "$build/man/$name" ]; then
    pages+=("$build/man/$name")
  else
    fail "man/$name.in was not made into $build/man/$name"
  fi
done

for page in "${pages[@]}"; do
  name=$(basename "$page")
  if LC_ALL=C grep -nq '[^[:print:][:space:]]' "$page"; then
    fail "$name holds bytes outside printable ASCII:"
    LC_ALL=C grep -n '[^[:print:][:space:]]' "$page" | head -5
  fi
  if grep -n '@[A-Za-z_]*@' "$page"; then
    fail "$name holds a placeholder that was not filled in"
  fi
  want_title=$(echo "${name%.*}" | tr '[:lower:]' '[:upper:]')
  want_section=${name##*.}
  read -r _ title section _ < <(grep -m1 '^\.TH ' "$page")
  if [ "${title:-}" != "$want_title" ] || [ "${section:-}" != "$want_section" ]; then
    fail "$name: .TH names '${title:-} ${section:-}', expected '$want_title $want_section'"
  fi
  warnings=$(groff -t -ww -man -Tutf8 -z "$page" 2>&1 >/dev/null)
  if [ -n "$warnings" ]; then
    fail "groff warns on $name:"
    echo "$warnings"
  fi
  if command -v man >/dev/null 2>&1; then
    warnings=$(MANWIDTH=80 MANPAGER=cat PAGER=cat man --warnings=w -l "$page" 2>&1 >/dev/null)
    if [ -n "$warnings" ]; then
      fail "man -l warns on $name:"
      echo "$warnings"
    fi
  fi
done
[ "$status" -eq 0 ] && echo "${#pages[@]} manual pages render without warnings"
exit "$status"
