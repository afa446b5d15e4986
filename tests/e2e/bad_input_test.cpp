// wordcat's bad-input table: each row an input a user may give (wrong or
// over-long arguments, quoted or out-of-range separators, empty and
// blank-line source lists, missing, binary and NUL-holding files, long lines
// and words, long and many noise words, a marker across a block boundary,
// too many documents), the console text it ends with, the exit status and
// the files it leaves. Every row also checks that the inputs are left as
// they were. The rows for browse and the terminal are in bad_input_browse.sh;
// more than 65536 run files cannot be reached end to end and are refused in
// the splitter's own test (run_counter_names_last_run_then_refuses).
#include "faults_support.h"

#include <gmock/gmock.h>

#include <cctype>

namespace {

using ::testing::EndsWith;
using ::testing::HasSubstr;
using faults_e2e::fault_test;
using faults_e2e::file_map;
using faults_e2e::index_words;
using wordcat_e2e::run_result;
using namespace std::string_literals;

const std::string banner = std::string(24, '\n') + "\nQuarry Indexer  version 1.52";
const std::string usage_end = "\nAn 8 letter or fewer name for the index to be created\n\n";

// The files of a build that ran to its end (index name IDX).
const std::set<std::string> complete = {"IDX.tbl", "IDX.sec", "IDX.TIB", "log.000", "IDX.LGF",
                                        "IDX.ALP", "IDX.BIN", "IDX.DOT", "indxfile.log", "indxerr.log"};
// The same after an intermediate pass (more than ten runs).
std::set<std::string> with_second_run_list = [] {
  std::set<std::string> names = complete;
  names.insert("log.001");
  return names;
}();
// What a refused build leaves: the record of its numbered report.
const std::set<std::string> refused = {"indxerr.log"};
// What a build that fails on its way leaves: its logs (its run files, run
// lists and temporaries are removed).
const std::set<std::string> failed = {"indxfile.log", "indxerr.log"};

// A text of COUNT occurrences of "###" after a first word: COUNT + 1
// documents in one file.
std::string separators(int count) {
  std::string text = "first\r\n";
  for (int i = 0; i < count; ++i) text += "### word\r\n";
  return text;
}

// Bytes of every value, then a fixed pseudo-random stretch.
std::string binary_bytes() {
  std::string bytes;
  for (int i = 0; i < 256; ++i) bytes.push_back(static_cast<char>(i));
  uint32_t state = 12345;
  for (int i = 0; i < 8192; ++i) {
    state = state * 1103515245u + 12345u;
    bytes.push_back(static_cast<char>(state >> 24));
  }
  return bytes;
}

// Noise words "noiseaaa", "noiseaab", ...: COUNT of them, one per line.
std::string noise_word(int i) {
  std::string word = "noise";
  for (int k = 2; k >= 0; --k) word.push_back(static_cast<char>('a' + (i >> (4 * k)) % 16));
  return word;
}

std::string noise_words(int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += noise_word(i) + (i % 7 == 6 ? "\r\n" : " ");
  return text;
}

// A marker of 19 bytes that begins with punctuation, so that it is read by
// the marker check, byte by byte, across the boundary of two blocks.
const std::string long_marker = "#SECTION-BREAK-MARK";

// The text holds it from offset OFFSET (around a block boundary), and a near
// miss that begins 7 bytes before the next boundary.
std::string marker_across(size_t offset) {
  std::string text = "opening words";
  text += std::string(offset - text.size() - 2, ' ') + "\r\n" + long_marker + " second part";
  text += std::string(4096 - 7 - text.size(), ' ') + "#SECTION-BREAK-MARX closing words\r\n";
  return text;
}

const std::string deep_path = [] {
  std::string path;
  for (int i = 0; i < 6; ++i) path += std::string(60, static_cast<char>('a' + i)) + "/";
  return path + "deep.txt";
}();
const std::string long_description(400, 'd');

struct bad_input_case {
  const char *name;
  std::vector<std::pair<std::string, std::string>> files;  // inputs written first
  std::vector<std::string> args;
  std::string console_end;          // the console ends with it (after the banner)
  int status;
  std::set<std::string> left;       // the files beside the inputs afterwards
  std::function<void(const std::filesystem::path &dir, const run_result &r)> check = {};
};

[[maybe_unused]] void PrintTo(const bad_input_case &c, std::ostream *os) { *os << c.name; }

const std::string a_text = "The cat sat on the mat.\r\n";
const std::string long_list_name(5000, 'l');
const std::string long_index_name = "IDX" + std::string(300, 'x');

std::vector<std::string> words_of(const std::filesystem::path &dir) {
  return index_words(wordcat_e2e::slurp(dir / "IDX.ALP"));
}

const bad_input_case bad_input_cases[] = {
    // ---- arguments --------------------------------------------------------------
    {"no_arguments", {}, {}, usage_end, 2, {}},
    {"two_arguments", {}, {"list", "XXXXXXX"}, usage_end, 2, {}},
    {"four_arguments", {}, {"list", "XXXXXXX", "IDX", "more"}, usage_end, 2, {}},
    {"list_name_too_long_for_the_system",
     {},
     {long_list_name, "XXXXXXX", "IDX"},
     "\ncan't open list_of_files_file  " + long_list_name + "  ",
     1,
     refused},
    {"separator_over_19_characters",
     {{"list", "a.txt\r\n"}, {"a.txt", a_text}},
     {"list", "12345678901234567890", "IDX"},
     "\n ERROR -- doc_sep_marker has more than 19 characters: no word could match it",
     2,
     {}},
    {"index_name_too_long_for_the_system",
     {{"list", "a.txt\r\n"}, {"a.txt", a_text}},
     {"list", "XXXXXXX", long_index_name},
     "\nTesting file number: 1\n1 file(s) to be indexed    "
     "\n ERROR -- can't open title file " + long_index_name + ".TIB",
     1,
     {}},
    {"quoted_separator",
     {{"list", "a.txt\r\n"}, {"a.txt", a_text}},
     {"list", "\"###\"", "IDX"},
     "\nDON'T quote document_separator_marker    ",
     1,
     {"indxerr.log"}},
    {"separator_code_out_of_range",
     {{"list", "a.txt\r\n"}, {"a.txt", a_text}},
     {"list", "\\256", "IDX"},
     "\nOut of Range Character in Document Separator Parameter       ",
     1,
     {"indxerr.log"}},
    {"separator_code_below_33",
     {{"list", "a.txt\r\n"}, {"a.txt", a_text}},
     {"list", "\\65\\9", "IDX"},
     "\nOut of Range Character in Document Separator Parameter       ",
     1,
     {"indxerr.log"}},
    // ---- source lists -----------------------------------------------------------
    {"empty_source_list",
     {{"list", ""}},
     {"list", "XXXXXXX", "IDX"},
     "\n0 file(s) to be indexed    \r\nMERGE  lines_out=000000  checksum=0  "
     "outfile=00000000.(null)\n0 documents encountered    ",
     0,
     {"IDX.tbl", "IDX.sec", "log.000", "IDX.LGF", "IDX.ALP", "IDX.BIN", "IDX.DOT", "indxfile.log",
      "indxerr.log"},
     [](const auto &dir, const auto &) {
       EXPECT_EQ(wordcat_e2e::slurp(dir / "IDX.ALP"), "0         \r\n");
       EXPECT_EQ(wordcat_e2e::slurp(dir / "IDX.tbl"), "");
     }},
    {"blank_line_source_list",
     {{"list", "\r\n   \r\n\t\r\n\r\n"}},
     {"list", "XXXXXXX", "IDX"},
     "\n0 documents encountered    ",
     0,
     {"IDX.tbl", "IDX.sec", "log.000", "IDX.LGF", "IDX.ALP", "IDX.BIN", "IDX.DOT", "indxfile.log",
      "indxerr.log"}},
    {"blank_lines_between_entries",
     {{"list", "\r\na.txt\r\n \t \r\n\r\nb.txt\r\n"}, {"a.txt", a_text}, {"b.txt", "dog days\r\n"}},
     {"list", "XXXXXXX", "IDX"},
     "\n2 documents encountered    ",
     0,
     complete},
    {"missing_source_list",
     {},
     {"list", "XXXXXXX", "IDX"},
     "\ncan't open list_of_files_file  list  ",
     1,
     refused},
    {"missing_listed_file",
     {{"list", "a.txt\r\nnone.txt\r\n"}, {"a.txt", a_text}},
     {"list", "XXXXXXX", "IDX"},
     "\nTesting file number: 1\ncan't open textfile  none.txt  ",
     1,
     refused,
     [](const auto &dir, const auto &) {
       EXPECT_EQ(wordcat_e2e::slurp(dir / "indxerr.log"),
                 "\n5  can't open textfile   none.txt    100");
     }},
    // A read that fails part way (here at once) is not the end of the text;
    // the failed build leaves no index files.
    {"listed_file_that_cannot_be_read",
     {{"list", "/proc/self/mem\r\n"}},
     {"list", "XXXXXXX", "IDX"},
     "\n ERROR -- can't read textfile /proc/self/mem to its end",
     1,
     failed},
    {"listed_directory",
     {{"list", "texts\r\n"}, {"texts/a.txt", a_text}},
     {"list", "XXXXXXX", "IDX"},
     "\ncan't open textfile  texts  ",
     1,
     refused},
    {"source_list_line_over_299_bytes",
     {{"list", deep_path + " " + long_description + " ignored\r\n"}, {deep_path, a_text}},
     {"list", "XXXXXXX", "IDX"},
     "\n1 documents encountered    ",
     0,
     complete,
     [](const auto &dir, const auto &) {
       std::string table = wordcat_e2e::slurp(dir / "IDX.tbl");
       EXPECT_EQ(table, "0000001 " + deep_path + "  DEFAULT       DEFAULT" + std::string(44, ' ') +
                            long_description + " ENDLINE\r\n");
     }},
    // ---- text files -------------------------------------------------------------
    {"binary_file",
     {{"list", "bin\r\n"}, {"bin", binary_bytes()}},
     {"list", "XXXXXXX", "IDX"},
     "\n1 documents encountered    ",
     0,
     complete},
    {"nul_bytes_in_a_file",
     {{"list", "a.txt\r\n"}, {"a.txt", "one\0two three\0\r\nfour five\r\n"s}},
     {"list", "XXXXXXX", "IDX"},
     "\n1 documents encountered    ",
     0,
     complete,
     [](const auto &dir, const auto &) {
       // A word directly followed by a NUL byte is dropped.
       EXPECT_EQ(words_of(dir), (std::vector<std::string>{"DSS00001", "FIVE", "FOUR", "TWO",
                                                          "XQXXXXXXXX"}));
     }},
    {"twenty_five_letter_words",
     {{"list", "a.txt\r\n"}, {"a.txt", "abcdefghijklmnopqrstuvwxy zyxwvutsrqponmlkjihgfedcb\r\n"}},
     {"list", "XXXXXXX", "IDX"},
     "\n1 documents encountered    ",
     0,
     complete,
     [](const auto &dir, const auto &) {
       EXPECT_EQ(words_of(dir),
                 (std::vector<std::string>{"ABCDEFGHIJKLMNOPQR", "DSS00001", "HGFEDCB", "STUVWXY",
                                           "XQXXXXXXXX", "ZYXWVUTSRQPONMLKJI"}));
     }},
    // ---- noise words ------------------------------------------------------------
    {"two_hundred_fifty_noise_words",
     {{"noise.wds", noise_words(250)},
      {"list", "a.txt\r\n"},
      {"a.txt", noise_word(0) + " " + noise_word(199) + " " + noise_word(200) + " " +
                    noise_word(249) + " kept\r\n"}},
     {"list", "XXXXXXX", "IDX"},
     "\n1 documents encountered    ",
     0,
     complete,
     [](const auto &dir, const auto &) {
       // Only the first 200 words of the file take effect.
       std::vector<std::string> expected = {"DSS00001", "KEPT", noise_word(200), noise_word(249),
                                            "XQXXXXXXXX"};
       for (int i : {2, 3}) std::transform(expected[i].begin(), expected[i].end(),
                                           expected[i].begin(), ::toupper);
       std::sort(expected.begin(), expected.end());
       EXPECT_EQ(words_of(dir), expected);
     }},
    {"noise_words_of_18_20_and_40_characters",
     {{"noise.wds", "abcdefghijklmnopqr abcdefghijklmnopqrst " + std::string(40, 'n') + " cat\r\n"},
      {"list", "a.txt\r\n"},
      {"a.txt", "cat abcdefghijklmnopqr dog " + std::string(40, 'n') + "\r\n"}},
     {"list", "XXXXXXX", "IDX"},
     "\n1 documents encountered    ",
     0,
     complete,
     [](const auto &dir, const auto &) {
       // Kept whole: the 18-letter noise word drops the 18-letter text word;
       // the 40-letter text word is scanned as 18 + 18 + 4 and none of those
       // is a noise word.
       EXPECT_EQ(words_of(dir), (std::vector<std::string>{"DOG", "DSS00001", "NNNN",
                                                          std::string(18, 'N'), "XQXXXXXXXX"}));
     }},
    // ---- separators and documents -----------------------------------------------
    {"marker_longer_than_a_block_rest",
     {{"list", "a.txt\r\n"}, {"a.txt", marker_across(2040)}},
     {"list", long_marker, "IDX"},
     "\n2 documents encountered    ",
     0,
     complete,
     [](const auto &dir, const auto &) {
       // The near miss gives back only the bytes of the block it ended in:
       // "SECTION" lay in the block before and is not scanned again. The
       // separator entry of 22 characters runs into its offset field.
       EXPECT_EQ(words_of(dir),
                 (std::vector<std::string>{"BREAK", "CLOSING", "DSS00001", "DSS00002", "MARX",
                                           "OPENING", "PART", "SECOND", "WORDS",
                                           "XQX" + long_marker + "40"}));
       EXPECT_EQ(wordcat_e2e::slurp(dir / "IDX.TIB").size(), 200u);
     }},
    {"exactly_65535_documents",
     {{"list", "a.txt\r\n"}, {"a.txt", separators(65534)}},
     {"list", "###", "IDX"},
     "\n65535 documents encountered    ",
     0,
     with_second_run_list,
     [](const auto &dir, const auto &) {
       EXPECT_EQ(std::filesystem::file_size(dir / "IDX.TIB"), 65535u * 100);
       EXPECT_THAT(wordcat_e2e::slurp(dir / "IDX.ALP"), HasSubstr("\r\nDSS65535   "));
     }},
    {"more_than_65535_documents",
     {{"list", "a.txt\r\n"}, {"a.txt", separators(65535)}},
     {"list", "###", "IDX"},
     "\n ERROR -- more than 65535 documents: the index cannot number them",
     1,
     // the runs it wrote (17) are removed; that no wrapped number was
     // written is the splitter's test (separator_past_last_document_number_refused)
     failed},
};

class bad_input : public fault_test, public ::testing::WithParamInterface<bad_input_case> {};

TEST_P(bad_input, ends_with_its_message_status_and_files) {
  const bad_input_case &c = GetParam();
  for (const auto &[name, bytes] : c.files) {
    std::filesystem::create_directories((dir() / name).parent_path());
    write_file(name, bytes);
  }
  file_map inputs = snapshot();
  std::set<std::string> before = files();
  run_result r = run(c.args);
  EXPECT_EQ(r.status, c.status);
  EXPECT_THAT(r.console, ::testing::StartsWith(banner));
  EXPECT_THAT(r.console, EndsWith(c.console_end));
  EXPECT_EQ(r.errors, "");
  std::set<std::string> expected = before;
  expected.insert(c.left.begin(), c.left.end());
  EXPECT_EQ(files(), expected);
  file_map after = snapshot();
  for (const auto &[name, bytes] : inputs) EXPECT_EQ(after[name], bytes) << name;
  if (c.check) c.check(dir(), r);
}

INSTANTIATE_TEST_SUITE_P(rows, bad_input, ::testing::ValuesIn(bad_input_cases),
                         [](const auto &info) { return std::string(info.param.name); });

}  // namespace
