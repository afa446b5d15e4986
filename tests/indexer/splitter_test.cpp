// hackfile: the run files and run-list lines of small texts byte for byte,
// document numbers and title positions, runs of exactly 7500 lines, the
// once-per-build separator entry, postings past 1 MiB (the position half
// saturates), and every way the splitting ends a build.
#include "scan_test_support.h"

#include <gmock/gmock.h>
#include <sys/resource.h>

#include <csignal>

#include <algorithm>
#include <functional>
#include <vector>

namespace {

using scan_test::work_dir_test;
using ::testing::HasSubstr;

std::string crlf_lines(const std::vector<std::string> &lines) {
  std::string out;
  for (const std::string &line : lines) out += line + "\r\n";
  return out;
}

// Builds the expected record from the whole text: up to INDEX_TITLE_TEXT bytes from the position
// on, then '*' up to that length. A position at or past the end gives stars alone; the size test
// also keeps substr from throwing out_of_range.
std::string title_record(const std::string &text, int32_t position) {
  std::string record = text.size() > static_cast<size_t>(position)
                           ? text.substr(position, INDEX_TITLE_TEXT)
                           : std::string();
  record.resize(INDEX_TITLE_TEXT, '*');
  return record + std::string("\n\n\n*\0\n", 6);
}

class splitter_test : public work_dir_test {
 protected:
  void SetUp() override {
    work_dir_test::SetUp();
    run_list_ = std::fopen("log.000", "wb");
    ASSERT_NE(run_list_, nullptr);
  }
  void TearDown() override {
    if (run_list_ != nullptr) std::fclose(run_list_);
    work_dir_test::TearDown();
  }

  // Indexes NAME as the indexing pass does: advance the document number,
  // then split the file. The console goes to CONSOLE.
  void index_file(const std::string &name, const std::string &bytes) {
    write_file(name, bytes);
    advance_document_number();
    ::testing::internal::CaptureStdout();
    hackfile(name.c_str(), 0, "AAA", run_list_, "DEFAULT_DIR", "IDX");
    std::fflush(stdout);
    console += ::testing::internal::GetCapturedStdout();
  }

  // The run list as written so far.
  std::string run_list_text() {
    // The test reads the file back by its name, so lines still held in the stream's buffer would
    // be absent without the flush.
    std::fflush(run_list_);
    return read_file("log.000");
  }

  FILE *run_list_ = nullptr;
  std::string console;
};

struct split_case {
  const char *name;
  std::string text;
  const char *marker;
  // When false, empty.txt takes document 1 and run 00000000.AAA, so the case's own file starts at
  // document 2 in run 00000001.AAA and has no XQX line.
  bool first_file;                  // else an empty file is indexed first
  // The last three numbers before the run name are the text's size, the count of word lines and
  // the decimal sum of their first bytes. For cat.txt that is 14, 5 and 67 + 68 + 83 + 84 + 88 =
  // 390.
  std::string run_list_line;        // the run's line, CR LF not included
  // A posting holds the document number in its high 16 bits and, in the low 16, the offset of the
  // byte before the word divided by 16. In hash.txt "part" starts at byte 28, so 27 / 16 = 1 gives
  // 00020001. The DSS entry of a later document takes its separator's position: 33 / 16 = 2 for
  // DSS00003.
  std::vector<std::string> lines;   // its word lines in file order
  int32_t documents_after;
  // Offsets where the title text begins: the byte after the first accepted word, 3 in cat.txt, or
  // the last byte of a separator, 18 for the ### at bytes 16 to 18 of hash.txt. Empty when no
  // record is due.
  std::vector<int32_t> title_positions;
};

[[maybe_unused]] void PrintTo(const split_case &c, std::ostream *os) { *os << c.name; }

// Words absent from the lists matter as much as those present: "Third", which ends its text with
// no byte after it, has no line, nor have "one" and "three", which stand right before bytes 26 and
// 255. In hyphen.txt a hyphen at a line end joins "exam" and "ple" into EXAMPLE, while the one
// inside "well-known" parts two words; the last dot of "U.S.A." goes and the mark in "wow!" stays.
const split_case split_cases[] = {
    {"sentence",
     "The cat sat.\r\n",
     "XXXXXXX",
     true,
     "* cat.txt       00000000 00000000 00000014 000005 00000390 00000000.AAA",
     {"CAT 00010000", "DSS00001 00010000", "SAT 00010000", "THE 00010000",
      "XQXXXXXXXX 00010000"},
     1,
     {3}},
    {"three_documents",
     "Annual report.\r\n###\r\nSecond part\r\n###\r\nThird",
     "###",
     true,
     "* hash.txt      00000000 00000000 00000044 000008 00000602 00000000.AAA",
     {"ANNUAL 00010000", "DSS00001 00010000", "DSS00002 00020000", "DSS00003 00030002",
      "PART 00020001", "REPORT 00010000", "SECOND 00020001", "XQX### 00010000"},
     3,
     {6, 18, 36}},
    {"separator_as_first_word_opens_no_document",
     "x###y ### z12 ab 9z",
     "###",
     true,
     "* glued.txt     00000000 00000000 00000019 000003 00000246 00000000.AAA",
     {"DSS00001 00010000", "XQX### 00010000", "Z12 00010000"},
     1,
     {8}},
    {"bytes_26_and_255",
     std::string("one\x1atwo three\xffsix\r\n"),
     "XXXXXXX",
     true,
     "* ctl.txt       00000000 00000000 00000019 000004 00000323 00000000.AAA",
     {"DSS00001 00010000", "SIX 00010000", "TWO 00010000", "XQXXXXXXXX 00010000"},
     1,
     {7}},
    {"hyphen_and_dot_rules",
     "exam-\r\n  ple well-known U.S.A. wow!\r\n",
     "XXXXXXX",
     true,
     "* hyphen.txt    00000000 00000000 00000037 000007 00000559 00000000.AAA",
     {"DSS00001 00010000", "EXAMPLE 00010000", "KNOWN 00010001", "U.S.A 00010001",
      "WELL 00010000", "WOW! 00010001", "XQXXXXXXXX 00010000"},
     1,
     {12}},
    {"docstrt_indexed_as_entry_never_a_marker",
     "docstrt here docstrt\r\n",
     "DOCSTRT",
     true,
     "* docstrt.txt   00000000 00000000 00000022 000005 00000356 00000000.AAA",
     {"@^@ 00010000", "@^@ 00010000", "DSS00001 00010000", "HERE 00010000",
      "XQXDOCSTRT 00010000"},
     1,
     {7}},
    {"lower_case_marker_never_recognised",
     "first doc second doc\r\n",
     "doc",
     true,
     "* lower.txt     00000000 00000000 00000022 000006 00000445 00000000.AAA",
     {"DOC 00010000", "DOC 00010001", "DSS00001 00010000", "FIRST 00010000",
      "SECOND 00010000", "XQXdoc 00010000"},
     1,
     {5}},
    {"later_file_separator_first_word",
     "### alpha ### beta\r\n",
     "###",
     false,
     "* later.txt     00000000 00000000 00000020 000004 00000267 00000001.AAA",
     {"ALPHA 00020000", "BETA 00030000", "DSS00002 00020000", "DSS00003 00030000"},
     3,
     {2, 12}},
    {"no_accepted_word",
     "a b c\r\n",
     "XXXXXXX",
     false,
     "* none.txt      00000000 00000000 00000007 000000 00000000 00000001.AAA",
     {},
     2,
     {}},
    {"long_file_name_not_cut",
     "words\r\n",
     "XXXXXXX",
     false,
     "* a_rather_long_file_name.txt 00000000 00000000 00000007 000002 00000155 00000001.AAA",
     {"DSS00002 00020000", "WORDS 00020000"},
     2,
     {5}},
};

class split_cases_test : public splitter_test, public ::testing::WithParamInterface<split_case> {};

TEST_P(split_cases_test, writes_run_file_run_list_and_titles) {
  const split_case &c = GetParam();
  set_marker(c.marker);
  // Skips the leading "* " and stops at the blank after the name: for cat.txt that blank is at 9,
  // so 9 - 2 = 7 characters.
  std::string file = c.run_list_line.substr(2, c.run_list_line.find(' ', 2) - 2);
  std::string earlier_runs;
  if (!c.first_file) {
    index_file("empty.txt", "");
    earlier_runs = run_list_text();
  }
  index_file(file, c.text);

  std::string run_name = c.run_list_line.substr(c.run_list_line.rfind(' ') + 1);
  EXPECT_EQ(read_file(run_name), crlf_lines({c.run_list_line}) + crlf_lines(c.lines));
  EXPECT_EQ(run_list_text(), earlier_runs + crlf_lines({c.run_list_line}));
  EXPECT_EQ(g_build.document_number, c.documents_after);
  if (c.title_positions.empty()) {
    EXPECT_FALSE(file_exists("IDX.TIB"));
  } else {
    std::string titles;
    for (int32_t p : c.title_positions) titles += title_record(c.text, p);
    EXPECT_EQ(read_file("IDX.TIB"), titles);
  }
}

INSTANTIATE_TEST_SUITE_P(splitter, split_cases_test, ::testing::ValuesIn(split_cases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(splitter_test, journal_roles_and_run_note) {
  set_marker("XXXXXXX");
  index_file("cat.txt", "The cat sat.\r\n");
  EXPECT_EQ(console, "\noutput to file 00000000.AAA      ");
  EXPECT_EQ(read_file(ERROR_LOG_NAME), "\n101  output to file 00000000.AAA         103");
  std::string journal = read_file(JOURNAL_NAME);
  // The count is 1 although the run list is open too: the fixture opened that one with fopen,
  // outside the journal's count.
  EXPECT_THAT(journal, HasSubstr("  cat.txt  rb  textinput  cat.txt   files open=1"));
  EXPECT_THAT(journal, HasSubstr("  00000000.AAA  wb  outfile  00000000.AAA   files open="));
  EXPECT_THAT(journal, HasSubstr(" outfile  files open ="));
  EXPECT_THAT(journal, HasSubstr(" textinput  files open =0"));
  EXPECT_EQ(journal_open_count(), 0);
}

// DEFAULT_DIR in either case and the empty string put the run in the current directory; "runs\"
// goes in front of the run name as it stands. On POSIX systems the backslash is an ordinary
// file-name character, so no directory is needed.
TEST_F(splitter_test, run_directory_forms) {
  struct {
    const char *out_dir;
    const char *run_name;
  } forms[] = {{"DEFAULT_DIR", "00000000.AAA"},
               {"default_dir", "00000001.AAA"},
               {"", "00000002.AAA"},
               {"runs\\", "runs\\00000003.AAA"}};
  set_marker("XXXXXXX");
  write_file("t.txt", "words\r\n");
  for (const auto &form : forms) {
    advance_document_number();
    ::testing::internal::CaptureStdout();
    hackfile("t.txt", 0, "AAA", run_list_, form.out_dir, "IDX");
    ::testing::internal::GetCapturedStdout();
    EXPECT_TRUE(file_exists(form.run_name)) << form.out_dir;
  }
}

// Distinct five-letter words, one blank after each.
std::string word_text(int count, std::vector<std::string> *words) {
  std::string text;
  for (int i = 0; i < count; ++i) {
    std::string w = "W";
    // Writes i in base 26 with the lowest digit first: 0 gives WAAAA, 1 WBAAA, 26 WABAA. Four
    // digits keep 456,976 words distinct, and the fixed length puts word i at byte 6 * i, which
    // the position sums of the full-run test rely on.
    for (int n = i, k = 0; k < 4; ++k, n /= 26) w += static_cast<char>('A' + n % 26);
    words->push_back(w);
    text += w + " ";
  }
  return text + "\r\n";
}

std::vector<std::string> lines_of(const std::string &text) {
  std::vector<std::string> lines;
  for (size_t start = 0, end; (end = text.find("\r\n", start)) != std::string::npos;
       start = end + 2)
    lines.push_back(text.substr(start, end - start));
  return lines;
}

TEST_F(splitter_test, file_filling_run_exactly_yields_empty_run) {
  set_marker("XXXXXXX");
  // The empty file uses up document 1 and the separator entry, leaving the next file with its DSS
  // line and its words alone: 1 + 7499 lines fill a run.
  index_file("empty.txt", "");
  // DSS entry and first word, then 7498 more words: 7500 lines
  std::vector<std::string> words;
  std::string text = word_text(RUN_LINES - 1, &words);
  index_file("fill.txt", text);

  std::vector<std::string> expected;
  double checksum = 0;
  auto add = [&](const std::string &word, long position) {
    char line[WORD_LINE_SIZE];
    std::snprintf(line, sizeof line, "%s %08lx", word.c_str(), (2L << 16) + position / 16);
    expected.push_back(line);
    checksum += static_cast<unsigned char>(line[0]);
  };
  add("DSS00002", 0);
  // Word i starts at byte 6 * i and is posted at the byte before; the first has none before it and
  // takes 0. For i = 3 the position is 17, and 17 / 16 = 1 gives 00020001.
  for (size_t i = 0; i < words.size(); ++i) add(words[i], i == 0 ? 0 : 6 * i - 1);
  std::sort(expected.begin(), expected.end());

  char full[200], empty[200];
  // %g keeps six significant digits, which is just enough: 68 for the DSS line plus 7499 times 87
  // for the W words is 652481, printed as 00652481.
  std::snprintf(full, sizeof full, "* fill.txt      00000000 00000000 %08zu 007500 %08g 00000001.AAA",
                text.size(), checksum);
  // The second run begins and ends at the text's size, 7499 * 6 + 2 = 44996, and holds no word
  // lines.
  std::snprintf(empty, sizeof empty,
                "* fill.txt      00000000 %08zu %08zu 000000 00000000 00000002.AAA", text.size(),
                text.size());
  std::vector<std::string> run = lines_of(read_file("00000001.AAA"));
  // Must stop the test on a mismatch, since std::equal below takes 7500 lines from run without
  // checking where it ends.
  ASSERT_EQ(run.size(), static_cast<size_t>(RUN_LINES + 1));
  EXPECT_EQ(run[0], full);
  EXPECT_TRUE(std::equal(expected.begin(), expected.end(), run.begin() + 1));
  EXPECT_EQ(read_file("00000002.AAA"), crlf_lines({empty}));
  std::vector<std::string> list = lines_of(run_list_text());
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[1], full);
  EXPECT_EQ(list[2], empty);
}

TEST_F(splitter_test, separator_entry_only_in_first_run_of_first_file) {
  set_marker("XXXXXXX");
  std::vector<std::string> words;
  index_file("big.txt", word_text(RUN_LINES + 100, &words));
  index_file("small.txt", "second file\r\n");
  for (const char *run : {"00000000.AAA", "00000001.AAA", "00000002.AAA"}) {
    std::vector<std::string> lines = lines_of(read_file(run));
    long separators = std::count_if(lines.begin(), lines.end(), [](const std::string &line) {
      return line.rfind("XQX", 0) == 0;
    });
    EXPECT_EQ(separators, std::string(run) == "00000000.AAA" ? 1 : 0) << run;
  }
  // 7600 words with the DSS and XQX lines make 7602; the first run takes 7500, which leaves 102
  // below the header line.
  EXPECT_EQ(lines_of(read_file("00000001.AAA")).size(), 1u + 102u);
}

TEST_F(splitter_test, position_half_saturates_from_byte_1048560) {
  set_marker("XXXXXXX");
  // Each word's position is the offset of the byte before it.
  struct placed {
    const char *word;
    size_t position;
    const char *line;
  };
  // 65535 * 16 = 1,048,560 is the first position whose sixteenth is 0xffff. Without the hold,
  // echo's 1048601 / 16 = 65537 would carry and give 00020001, a posting in document 2. The
  // positions must ascend with room for the word before, or the count of blanks below wraps
  // around.
  const placed words[] = {
      {"alpha", 1048543, "ALPHA 0001fffd"},    // the last sixteenth before the limit but one
      {"bravo", 1048559, "BRAVO 0001fffe"},    // the last position below 1,048,560
      {"charlie", 1048565, "CHARLIE 0001ffff"},  // past it: held at 0xffff
      {"delta", 1048575, "DELTA 0001ffff"},    // the last byte of the first MiB
      {"echo", 1048601, "ECHO 0001ffff"},      // past 1 MiB: no carry into the document half
      {"foxtrot", 3000000, "FOXTROT 0001ffff"},
  };
  std::string text = "start";
  for (const placed &w : words) {
    // Fills with blanks up to and including byte w.position, so the word starts one later: for
    // alpha 1048543 + 1 - 5 = 1048539 blanks follow "start".
    text.append(w.position + 1 - text.size(), ' ');
    text += w.word;
  }
  text += "\r\n";
  index_file("big.txt", text);
  std::vector<std::string> lines = lines_of(read_file("00000000.AAA"));
  for (const placed &w : words) EXPECT_THAT(lines, ::testing::Contains(w.line)) << w.word;
  EXPECT_THAT(lines, ::testing::Contains("START 00010000"));
}

TEST_F(splitter_test, run_counter_names_last_run_then_refuses) {
  set_marker("XXXXXXX");
  splitter_set_runs_written(MAX_RUN_FILES - 1);
  index_file("a.txt", "words\r\n");
  EXPECT_TRUE(file_exists("0000ffff.AAA"));
  // The statement runs in a child process, so its exit and its counter changes don't reach the
  // test, but a file it made would remain for the check below. The matcher reads the child's
  // standard error, hence console_to_stderr.
  EXPECT_EXIT(
      {
        scan_test::console_to_stderr();
        advance_document_number();
        hackfile("a.txt", 0, "AAA", run_list_, "DEFAULT_DIR", "IDX");
      },
      ::testing::ExitedWithCode(1), HasSubstr("more than 65536 run files"));
  EXPECT_FALSE(file_exists("00000000.AAA"));
}

TEST_F(splitter_test, separator_past_last_document_number_refused) {
  set_marker("###");
  // advance_document_number then takes the last number, and the ### between alpha and beta asks
  // for one beyond it.
  g_build.document_number = INDEX_MAX_DOCUMENTS - 1;
  write_file("a.txt", "alpha ### beta\r\n");
  EXPECT_EXIT(
      {
        scan_test::console_to_stderr();
        advance_document_number();
        hackfile("a.txt", 0, "AAA", run_list_, "DEFAULT_DIR", "IDX");
      },
      ::testing::ExitedWithCode(1), HasSubstr("more than 65535 documents"));
  EXPECT_FALSE(file_exists("00000000.AAA"));
}

// Failures end the build with status 1 after the console line and, for the
// numbered ones, the error-log record.
struct failure_case {
  const char *name;
  std::function<void(FILE *run_list)> run;
  const char *console;
  const char *error_record;  // start of the record, or nullptr
};

[[maybe_unused]] void PrintTo(const failure_case &c, std::ostream *os) { *os << c.name; }

void split(const char *file, FILE *run_list, const char *out_dir = "DEFAULT_DIR") {
  hackfile(file, 0, "AAA", run_list, out_dir, "IDX");
}

void write_words(const char *name) {
  FILE *f = std::fopen(name, "wb");
  std::fputs("some words\r\n", f);
  std::fclose(f);
}

const failure_case failure_cases[] = {
    {"text_file_missing", [](FILE *list) { split("missing.txt", list); },
     "\ncan't open textfile  missing.txt  ", "\n26  can't open textfile   missing.txt    100"},
    {"bad_run_directory",
     [](FILE *list) {
       write_words("t.txt");
       split("t.txt", list, "runs");
     },
     "\noutfile_directory string must end with a backslash", "\n25  outfile_directory"},
    {"bad_file_name_first_character",
     [](FILE *list) {
       write_words("_t.txt");
       split("_t.txt", list);
     },
     "\nerror -- bad filename\n\nbad filename in hackfile filename[0] is not alnum",
     "\n9  bad filename in hackfile  filename[0] is not alnum"},
    {"run_file_cannot_be_created",
     [](FILE *list) {
       write_words("t.txt");
       std::filesystem::create_directory("00000000.AAA");
       split("t.txt", list);
     },
     "00000000.AAA", nullptr},
    {"run_list_refuses_write",
     [](FILE *) {
       write_words("t.txt");
       // /dev/full opens normally and refuses the data with ENOSPC, so the failure comes at the
       // write and not at the open.
       FILE *full = std::fopen("/dev/full", "wb");
       split("t.txt", full);
     },
     "\nNo output to logfile in hackfile()", "\n29  No output to logfile in hackfile()"},
    {"run_file_refuses_write",
     [](FILE *list) {
       // The run (about 150 bytes) passes the file-size limit; the logs'
       // records before it do not.
       write_words("t.txt");
       // The signal's default action would kill the process; with it ignored, the write past the
       // limit fails with an error that hackfile can report.
       std::signal(SIGXFSZ, SIG_IGN);
       struct rlimit limit = {100, 100};
       if (setrlimit(RLIMIT_FSIZE, &limit) != 0) std::exit(4);
       split("t.txt", list);
     },
     "\nfprintf error in hackfile", "\n20  fprintf error in hackfile"},
};

class split_failures : public splitter_test, public ::testing::WithParamInterface<failure_case> {};

TEST_P(split_failures, end_build_with_status_1) {
  const failure_case &c = GetParam();
  set_marker("XXXXXXX");
  // The cases call split without advance_document_number, so the number of a first file is set by
  // hand.
  g_build.document_number = 1;
  EXPECT_EXIT(
      {
        scan_test::console_to_stderr();
        c.run(run_list_);
      },
      ::testing::ExitedWithCode(1), HasSubstr(c.console));
  if (c.error_record != nullptr) {
    EXPECT_THAT(read_file(ERROR_LOG_NAME), HasSubstr(c.error_record));
  }
}

INSTANTIATE_TEST_SUITE_P(splitter, split_failures, ::testing::ValuesIn(failure_cases),
                         [](const auto &info) { return std::string(info.param.name); });

}  // namespace

namespace {

// A run's lines told with the file's own document numbers, numbered as the
// build's: the same bytes as lines formed with the build's numbers and
// sorted, also where a text word of an entry's shape changes places.
TEST(split_number_run_test, adds_the_first_document_and_keeps_the_order) {
  struct line {
    std::string text;
    // Tells a document entry from a text word of the same shape: the DSS00005 marked false must
    // keep its name and change its posting alone.
    bool entry;
  };
  // sorted by the file's own numbers (documents 0 and 1)
  const std::vector<line> own = {
      {"APPLE 00000003", false}, {"APPLE 00010001", false}, {"DSS00000 00000000", true},
      {"DSS00001 00010000", true}, {"DSS00005 00000002", false}, {"ZEBRA 0001ffff", false}};
  split_run_lines lines;
  lines.numbered = false;
  for (const line &l : own) {
    // Taken before the line is appended, so it is the offset where the entry starts: two APPLE
    // lines of 16 bytes put the first entry at 32, and its own 19 bytes put the second at 51.
    if (l.entry) lines.entries.push_back(static_cast<uint32_t>(lines.body.size()));
    lines.body += l.text + "\r\n";
  }
  // Adds 4 to the document half of the postings and to the entries' names. The entry DSS00001
  // becomes DSS00005 00050000 and must move behind the text word's DSS00005 00040002, though it
  // stood before it.
  split_number_run(lines, 4);
  EXPECT_TRUE(lines.numbered);
  EXPECT_EQ(lines.body, crlf_lines({"APPLE 00040003", "APPLE 00050001", "DSS00004 00040000",
                                    "DSS00005 00040002", "DSS00005 00050000", "ZEBRA 0005ffff"}));

  // numbered lines stay as they are
  split_number_run(lines, 9);
  EXPECT_EQ(lines.body.substr(0, 16), "APPLE 00040003\r\n");
}

}  // namespace
