#!/usr/bin/env bash
# wordcat and wordfind on the machine's own UTF-8 texts: an index of the
# plain text files under /usr/share/doc, and for a few common words and
# accented names (typed accented and folded) the files wordfind lists,
# checked against the texts themselves read by perl (decoded as UTF-8,
# decomposed, without their marks, the letters of wordcat's short list
# spelled out): every listed file holds the folded word, and at most 1% of
# the files holding it standing alone are missed (the word machine's own
# rules, such as a hyphen at a line end, account for those). The accented
# and the folded spelling list the same files.
. "$(dirname "$0")/script_support.bash"
cd "$scratch" || exit 1

# the texts: plain files that grep takes for text, paths without blanks
find /usr/share/doc -type f ! -name '*.gz' -size +0 2>/dev/null | LC_ALL=C sort |
  grep -v '[[:space:]]' | xargs -r grep -Il . 2>/dev/null > texts.lst
files=$(wc -l < texts.lst)
if [ "$files" -lt 100 ]; then
  echo "SKIP: only $files text files under /usr/share/doc"
  exit 0
fi
: > noise.wds
"$wordcat" -q texts.lst none DOC > console.txt 2>&1 || { fail "wordcat: status $?"; cat console.txt; exit 1; }

# typed form, folded form
words=(implementer administrator developer kernel
       "möller moller" "françois francois" "michał michal")

# For each folded word: the files that hold it at all, and those that hold
# it standing alone (no letter, digit, '_' or '!' beside it, no dot joining
# it to a letter or digit), as "WORD<TAB>all|alone<TAB>PATH" lines.
folded_words=()
for w in "${words[@]}"; do set -- $w; folded_words+=("${2:-$1}"); done
perl -CSD -Mutf8 -MEncode -MUnicode::Normalize -e '
  my @words = @ARGV;
  my %spell = ("ß" => "ss", "ẞ" => "SS", "æ" => "ae", "Æ" => "AE", "œ" => "oe", "Œ" => "OE",
               "ø" => "o", "Ø" => "O", "ł" => "l", "Ł" => "L", "đ" => "d", "Đ" => "D",
               "ð" => "d", "Ð" => "D", "þ" => "th", "Þ" => "TH", "ı" => "i");
  my $list = join "", keys %spell;
  open my $l, "<", "texts.lst" or die;
  while (my $path = <$l>) {
    chomp $path;
    open my $f, "<:raw", $path or next;
    local $/;
    my $bytes = <$f>;
    my $text = NFKD(Encode::decode("UTF-8", $bytes));
    $text =~ s/\p{M}//g;
    $text =~ s/([$list])/$spell{$1}/g;
    $text = lc $text;
    for my $w (@words) {
      next if index($text, $w) < 0;
      next unless $text =~ /(?<![\p{L}\p{N}])\Q$w\E(?![\p{L}\p{N}])/;
      print "$w\tall\t$path\n";
      print "$w\talone\t$path\n"
        if $text =~ /(?<![\p{L}\p{N}_!]|[\p{L}\p{N}]\.)\Q$w\E(?![\p{L}\p{N}_!]|\.[\p{L}\p{N}])/;
    }
  }' -- "${folded_words[@]}" > held.txt

for w in "${words[@]}"; do
  set -- $w
  typed=$1
  folded=${2:-$1}
  "$wordfind" DOC "$typed" | cut -f2 | LC_ALL=C sort > "listed-$typed.txt"
  if [ -n "${2:-}" ]; then
    "$wordfind" DOC "$folded" | cut -f2 | LC_ALL=C sort > "listed-$folded.txt"
    cmp -s "listed-$typed.txt" "listed-$folded.txt" ||
      fail "$typed and $folded list other files: $(diff "listed-$typed.txt" "listed-$folded.txt" | head -5)"
  fi
  awk -F '\t' -v w="$folded" '$1 == w && $2 == "all" { print $3 }' held.txt | LC_ALL=C sort > "all-$folded.txt"
  awk -F '\t' -v w="$folded" '$1 == w && $2 == "alone" { print $3 }' held.txt | LC_ALL=C sort > "alone-$folded.txt"
  listed=$(wc -l < "listed-$typed.txt")
  alone=$(wc -l < "alone-$folded.txt")
  lacking=$(LC_ALL=C comm -23 "listed-$typed.txt" "all-$folded.txt")
  [ -z "$lacking" ] || fail "$typed: listed files without $folded: $(echo "$lacking" | head -3)"
  missed=$(LC_ALL=C comm -13 "listed-$typed.txt" "alone-$folded.txt" | wc -l)
  echo "$typed: $listed files listed, $alone hold $folded standing alone, $missed of them missed"
  [ "$alone" -gt 0 ] || continue
  [ $((missed * 100)) -le "$alone" ] ||
    fail "$typed: $missed of the $alone files holding $folded standing alone are not listed: $(LC_ALL=C comm -13 "listed-$typed.txt" "alone-$folded.txt" | head -3)"
done
exit $status
