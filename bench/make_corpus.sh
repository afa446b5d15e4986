#!/usr/bin/env bash
# Builds a benchmark corpus of real English and technical text from files
# found on any Debian machine (not a test).
#
#   bash bench/make_corpus.sh OUT_DIR MEGABYTES [CAP_BYTES]
#   bash bench/make_corpus.sh --tree OUT_DIR FILES
#
# --tree: the machine's own text files, as they stand, for the number of
# files a build takes rather than its bytes: the first FILES (in byte order
# of their paths) of the regular files under /usr/include, /usr/lib and
# /usr/share that are not empty and hold no NUL byte, whose paths hold
# printable ASCII and no blank. OUT_DIR/list.txt names them by absolute path
# (nothing is copied) and OUT_DIR/bytes holds their total size. Made again
# when the parameters change or a listed file is gone; fewer files when the
# machine has fewer.
#
# Sources: /usr/share/common-licenses, /usr/share/doc (".gz" files are
# unpacked) and /usr/share/perl, /usr/share/perl5 (".pm" and ".pod"). Files
# holding a NUL byte are left out. The candidates are put in a fixed order
# (a hash of the path, so that the three trees mix), each is cut to at most
# CAP_BYTES (default 32768) at a line end, and they are written as
# OUT_DIR/00001.txt, 00002.txt, ... until MEGABYTES * 10^6 bytes are
# reached; when the machine holds less text, the order is walked again.
# OUT_DIR/list.txt names the files as "corpus/NNNNN.txt", one per line, for
# a working folder in which "corpus" points to OUT_DIR.
#
# The corpus is kept: OUT_DIR/stamp records the parameters, and a second
# call with the same parameters does nothing. Same machine, same corpus.
set -euo pipefail
export LC_ALL=C

if [ "${1:-}" = --tree ]; then
  out=${2:?usage: make_corpus.sh --tree OUT_DIR FILES}
  files=${3:?usage: make_corpus.sh --tree OUT_DIR FILES}
  stamp="tree v1 files=$files"
  if [ -f "$out/stamp" ] && [ "$(cat "$out/stamp")" = "$stamp" ] &&
     tr '\n' '\0' < "$out/list.txt" | xargs -0 stat -c %s > /dev/null 2>&1; then
    exit 0
  fi
  rm -rf "$out"
  mkdir -p "$out"
  echo "bench: listing the first $files text files under /usr/include, /usr/lib and /usr/share ..." >&2
  # grep -I passes over files holding a NUL byte, and -l '' over empty ones
  find /usr/include /usr/lib /usr/share -type f 2> /dev/null | grep -v '[^!-~]' | sort |
    tr '\n' '\0' | xargs -0 grep -IlZ -m 1 '' 2> /dev/null | tr '\0' '\n' |
    head -n "$files" > "$out/list.txt" || true
  [ -s "$out/list.txt" ] || { echo "bench: no text files found under /usr" >&2; exit 1; }
  tr '\n' '\0' < "$out/list.txt" | xargs -0 stat -c %s | awk '{ s += $1 } END { print s }' > "$out/bytes"
  echo "bench: $(wc -l < "$out/list.txt") files, $(cat "$out/bytes") bytes" >&2
  echo "$stamp" > "$out/stamp"
  exit 0
fi

out=${1:?usage: make_corpus.sh OUT_DIR MEGABYTES [CAP_BYTES]}
megabytes=${2:?usage: make_corpus.sh OUT_DIR MEGABYTES [CAP_BYTES]}
cap=${3:-32768}
target=$(( megabytes * 1000000 ))
stamp="corpus v1 target=$target cap=$cap"

if [ -f "$out/stamp" ] && [ "$(cat "$out/stamp")" = "$stamp" ]; then
  exit 0
fi
rm -rf "$out"
mkdir -p "$out"
echo "bench: building a corpus of $megabytes MB in $out (kept for later runs) ..." >&2

candidates=$(mktemp)
piece=$(mktemp)
trap 'rm -f "$candidates" "$piece"' EXIT

# Candidate paths in a fixed order: sorted by a simple hash of the path,
# ties by the path itself.
{
  find /usr/share/common-licenses -type f 2>/dev/null || true
  find /usr/share/doc -type f 2>/dev/null || true
  find /usr/share/perl /usr/share/perl5 -type f \( -name '*.pm' -o -name '*.pod' \) 2>/dev/null || true
} | awk '
  BEGIN { for (i = 1; i < 256; i++) code[sprintf("%c", i)] = i }
  {
    h = 7;
    n = length($0);
    for (i = 1; i <= n; i++) h = (h * 31 + code[substr($0, i, 1)]) % 2147483647;
    printf "%010d\t%s\n", h, $0;
  }' | sort | cut -f2- > "$candidates"

[ -s "$candidates" ] || { echo "bench: no source texts found under /usr/share" >&2; exit 1; }

total=0
count=0
: > "$out/list.txt"
walk=0
while [ "$total" -lt "$target" ]; do
  walk=$(( walk + 1 ))
  added_this_walk=0
  while IFS= read -r path; do
    case "$path" in
      *.gz) gzip -dc -- "$path" > "$piece" 2>/dev/null || continue ;;
      *) cat -- "$path" > "$piece" 2>/dev/null || continue ;;
    esac
    # text only: no NUL byte, at least one byte
    [ -s "$piece" ] || continue
    grep -Iq . "$piece" || continue
    size=$(wc -c < "$piece")
    count=$(( count + 1 ))
    name=$(printf '%05d.txt' "$count")
    if [ "$size" -gt "$cap" ]; then
      # cut at the last line end within the cap
      head -c "$cap" "$piece" | sed '$d' > "$out/$name"
    else
      cp "$piece" "$out/$name"
    fi
    size=$(wc -c < "$out/$name")
    total=$(( total + size ))
    added_this_walk=$(( added_this_walk + 1 ))
    printf 'corpus/%s\n' "$name" >> "$out/list.txt"
    [ "$total" -lt "$target" ] || break
  done < "$candidates"
  if [ "$added_this_walk" -eq 0 ]; then
    echo "bench: no usable text among the candidates" >&2
    exit 1
  fi
  if [ "$total" -lt "$target" ]; then
    echo "bench: the texts of this machine give $total bytes; taking them again (walk $(( walk + 1 )))" >&2
  fi
done

echo "bench: corpus $out: $count files, $total bytes" >&2
echo "$stamp" > "$out/stamp"
