// wordcat over UTF-8 text: the words, entries and postings of a build that
// reads the texts as UTF-8 (the default), and of the same build with
// --bytes, which reads them byte by byte as before, each checked against
// the exact alphabetic and binary index.
#include "wordcat_support.h"

#include <gmock/gmock.h>

#include <algorithm>

namespace {

using wordcat_e2e::index_of;
using wordcat_e2e::run_result;
using wordcat_e2e::wordcat_test;

std::string blanks(size_t n) { return std::string(n, ' '); }

// The offset of a block's first byte after the first block.
constexpr size_t BLOCK = 2048;

struct utf8_case {
  const char *name;
  std::string text;
  std::vector<std::string> utf8;   // the word lines read as UTF-8, besides DSS00001 and XQX
  std::vector<std::string> bytes;  // ... with --bytes
  const char *marker = "none";
  const char *noise = "";
};

[[maybe_unused]] void PrintTo(const utf8_case &c, std::ostream *os) { *os << c.name; }

const utf8_case utf8_cases[] = {
    // words followed by quotes, dashes, apostrophes and a no-break space
    {"punctuation_ends_words",
     "He said \u201CHello there\u201D and left\u2014quickly. It\u2019s fine\u00A0today.\r\n",
     {"AND 00010001", "FINE 00010003", "HELLO 00010000", "LEFT 00010001", "QUICKLY 00010002",
      "SAID 00010000", "THERE 00010001", "TODAY 00010003"},
     {"AND 00010001", "HELLO 00010000", "QUICKLY 00010002", "SAID 00010000", "TODAY 00010003"}},
    // accented words are folded to their letters instead of leaving fragments
    {"accented_words_folded",
     "M\u00FCller Z\u00FCrich fa\u00E7ade cr\u00E8me caf\u00E9 r\u00E9sum\u00E9 Andr\u00E9 perch\u00E9\r\n",
     {"ANDRE 00010002", "CAFE 00010001", "CREME 00010001", "FACADE 00010000", "MULLER 00010000",
      "PERCHE 00010003", "RESUME 00010002", "ZURICH 00010000"},
     {"ADE 00010001", "LLER 00010000", "RICH 00010000"}},
    // a letter and its combining marks, also several; a mark before a word
    {"decomposed_letters", "Cafe\u0301 nai\u0308\u0301ve \u0301abc\r\n",
     {"ABC 00010001", "CAFE 00010000", "NAIVE 00010000"},
     {"ABC 00010001"}},
    // letters read as two (the split at 18 counts them), ligatures, the short list
    {"letters_read_as_several",
     "Fu\u00DFballweltmeister Stra\u00DFe \uFB01nal \u00C6sir \u00D8resund \u0141\u00F3d\u017A "
     "\u00FEorn \u0130stanbul \u01FFx\r\n",
     {"AESIR 00010002", "FINAL 00010001", "FUSSBALLWELTMEISTE 00010000", "ISTANBUL 00010003",
      "LODZ 00010003", "ORESUND 00010002", "STRASSE 00010001", "THORN 00010003"},
     {"BALLWELTMEISTER 00010000", "NAL 00010001", "ORN 00010003", "RESUND 00010002",
      "SIR 00010002", "STANBUL 00010004"}},
    // a word of other scripts is dropped whole, and so is the word before it
    {"other_scripts_dropped", blanks(9) + "abc\u041C\u043E\u0441\u043A\u0432\u0430abc "
                                          "\u65E5\u672C\u8A9E xyz \u03B1\u03B2\u03B3 two\u00B2 100\u20AC\r\n",
     {"100 00010003", "ABC 00010001", "XYZ 00010002"},
     {"ABC 00010001", "XYZ 00010002"}},
    // bytes of no well-formed sequence are read as themselves
    {"ill_formed_bytes_keep_the_byte_rule",
     "good\xFF bad\xE9 word \xC0\xAFnext \xED\xA0\x80tail \xE0\x80\x80over caf\xC3 end\r\n",
     {"END 00010002", "NEXT 00010001", "OVER 00010002", "TAIL 00010001", "WORD 00010000"},
     {"END 00010002", "NEXT 00010001", "OVER 00010002", "TAIL 00010001", "WORD 00010000"}},
    // a word's position is the offset of the first byte of the character
    // before it (the quote at 14..16; the bytes rule takes its last byte)
    {"positions_after_multibyte_characters", blanks(14) + "\u201Cword more\r\n",
     {"MORE 00010001", "WORD 00010000"},
     {"MORE 00010001", "WORD 00010001"}},
    // a character cut by a block's end belongs to the block of its last
    // byte: the hyphen's look past it gives it back, so the next word is
    // whole
    {"block_boundary_inside_a_character", blanks(BLOCK - 6) + "well-\u00E9lan next\r\n",
     {"ELAN 0001007f", "NEXT 00010080", "WELL 0001007f"},
     {"LAN 00010080", "NEXT 00010080", "WELL 0001007f"}},
    {"block_boundary_inside_a_word", blanks(BLOCK - 4) + "caf\u00E9s\u00E9 ok\r\n",
     {"CAFESE 0001007f"},
     {}},
    // noise words are read as the texts are
    {"noise_words_read_alike", "f\u00FCr M\u00FCller fur\r\n",
     {"MULLER 00010000"},
     {"FUR 00010000", "LLER 00010000"},
     "none", "f\u00FCr"},
};

class utf8_build : public wordcat_test, public ::testing::WithParamInterface<utf8_case> {
 protected:
  // The alphabetic and binary index of a build of TEXT, with OPTIONS.
  std::pair<std::string, std::string> build(const utf8_case &c, const std::vector<std::string> &options) {
    write_file("noise.wds", c.noise);
    write_file("texts.lst", "text.txt\r\n");
    write_file("text.txt", c.text);
    std::vector<std::string> args = options;
    for (const char *a : {"texts.lst", c.marker, "IDX"}) args.emplace_back(a);
    run_result r = run(args);
    EXPECT_EQ(r.status, 0) << r.console;
    return {read_file("IDX.ALP"), read_file("IDX.BIN")};
  }
};

// LINES with the entries of a one-document build of the first file: its
// start at its first word, when it has one, and the marker.
std::pair<std::string, std::string> expected_index(std::vector<std::string> lines, const char *marker) {
  auto posting = [](const std::string &line) { return line.substr(line.find(' ')); };
  auto first = std::min_element(lines.begin(), lines.end(), [&](const auto &a, const auto &b) {
    return posting(a) < posting(b);
  });
  if (first != lines.end()) lines.push_back("DSS00001" + posting(*first));
  lines.push_back(std::string("XQX") + marker + " 00010000");
  std::sort(lines.begin(), lines.end());
  return index_of(lines);
}

TEST_P(utf8_build, reads_utf8_by_default) {
  const utf8_case &c = GetParam();
  EXPECT_EQ(build(c, {}), expected_index(c.utf8, c.marker));
}

TEST_P(utf8_build, bytes_switch_reads_bytes) {
  const utf8_case &c = GetParam();
  EXPECT_EQ(build(c, {"--bytes"}), expected_index(c.bytes, c.marker));
}

INSTANTIATE_TEST_SUITE_P(wordcat, utf8_build, ::testing::ValuesIn(utf8_cases),
                         [](const auto &info) { return std::string(info.param.name); });

// A marker holding a byte above 127 is matched as its bytes, so the build
// reads the texts byte by byte, with or without --bytes; the title records
// are the texts' bytes.
TEST_F(wordcat_test, high_byte_marker_reads_bytes) {
  write_file("texts.lst", "text.txt\r\n");
  const std::string marker = "#\u00E9";
  write_file("text.txt", "one " + marker + " Z\u00FCrich two\r\n");
  const std::pair<std::string, std::string> expected = index_of(
      {"DSS00001 00010000", "DSS00002 00020000", "ONE 00010000", "RICH 00020000", "TWO 00020000",
       "XQX" + marker + " 00010000"});
  for (const std::vector<std::string> &options : {std::vector<std::string>{}, {"--bytes"}}) {
    run_result r = run([&] {
      std::vector<std::string> args = options;
      for (const std::string &a : {std::string("texts.lst"), marker, std::string("IDX")}) args.push_back(a);
      return args;
    }());
    EXPECT_EQ(r.status, 0) << r.console;
    EXPECT_EQ(std::make_pair(read_file("IDX.ALP"), read_file("IDX.BIN")), expected);
    EXPECT_THAT(read_file("IDX.TIB"), ::testing::HasSubstr(" Z\u00FCrich two"));
  }
}

// A document's title is taken where its first word was read to: at the
// first byte of the character that ended it, not inside it.
TEST_F(wordcat_test, title_starts_at_a_whole_character) {
  write_file("texts.lst", "text.txt\r\n");
  write_file("text.txt", "Z\u00FCrich\u201D is here\r\n");
  run_result r = run({"texts.lst", "none", "IDX"});
  EXPECT_EQ(r.status, 0) << r.console;
  EXPECT_THAT(read_file("IDX.TIB"), ::testing::StartsWith("\u201D is here\r\n"));
}

}  // namespace
