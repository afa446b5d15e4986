// wordcat under faults, end to end: no room to write (a name taken by a
// directory, a file-size limit), a working directory that cannot be
// written, a listed file removed between its test-open and its indexing, a
// run file deleted or altered between passes, a missing or empty
// "noise.wds", and a run killed in the middle of its merges and then run
// again. In every case the inputs stay as they were, and wordcat ends with
// a console line and its exit status. (Links, pipes and devices under the
// names wordcat writes are refused: faults_safe_files_test.cpp.)
#include "faults_support.h"

#include <gmock/gmock.h>

namespace {

using ::testing::EndsWith;
using ::testing::HasSubstr;
using faults_e2e::fault_test;
using faults_e2e::file_map;
using faults_e2e::index_words;
using wordcat_e2e::line_count;
using wordcat_e2e::masked_journal;
using wordcat_e2e::renumbered_journal;
using wordcat_e2e::run_result;

const std::string END_OF_RUN = " documents encountered    ";

// The run lists of one and of eleven small files: one run each, so eleven
// take an intermediate pass (log.001, runs BBB) before the final one.
class faults : public fault_test {
 protected:
  void write_texts(int files) {
    std::string list;
    for (int i = 0; i < files; ++i) {
      std::string name = "t" + std::to_string(i) + ".txt";
      write_file(name, "The cat number" + std::to_string(i) + " sat on the mat.\r\n");
      list += name + "\r\n";
    }
    write_file("list", list);
    inputs_ = snapshot();
  }

  // The inputs (and "noise.wds") are as they were before the run.
  void expect_inputs_kept() const {
    file_map now = snapshot();
    for (const auto &[name, bytes] : inputs_) {
      ASSERT_TRUE(now.count(name)) << name << " is gone";
      EXPECT_EQ(now.at(name), bytes) << name << " was changed";
    }
  }

  file_map inputs_;
};

// ---- no room to write ---------------------------------------------------------

// A directory stands under a name wordcat writes. Found before anything is
// written, with the message the build gives when it meets it.
struct blocked_case {
  const char *name;     // test name
  const char *file;     // the name wordcat writes
  int texts;            // 1: final pass only; 11: an intermediate pass first
  std::string console;  // what the console ends with (or holds, with goes_on)
  int status;           // exit status
  bool goes_on;         // the build completes all the same
};

[[maybe_unused]] void PrintTo(const blocked_case &c, std::ostream *os) { *os << c.name; }

const blocked_case blocked_cases[] = {
    {"table_dir", "IDX.tbl", 1, "\ncan't open TBL file  IDX.tbl  ", 1, false},
    {"section_dir", "IDX.sec", 1, "\ncan't open SEC file  IDX.sec  ", 1, false},
    {"run_list_dir", "log.000", 1, "\ncan't open LOGFILE file  log.000  ", 1, false},
    {"run_file_dir", "00000000.AAA", 1,
     "\n ERROR -- can't create run file 00000000.AAA", 1, false},
    {"title_dir", "IDX.TIB", 1, "\n ERROR -- can't open title file IDX.TIB", 1, false},
    {"merge_log_dir", "IDX.LGF", 1,
     "\n FILE ERROR 8 -- can't open output log file=IDX.LGF", 1, false},
    {"alpha_dir", "IDX.ALP", 1,
     "\nFILE ERROR 9 -- can't open alpha index file IDX.ALP", 1, false},
    {"binary_dir", "IDX.BIN", 1,
     "\nFILE ERROR 10 -- can't open binary index file IDX.BIN", 1, false},
    {"second_run_list_dir", "log.001", 11,
     "\n FILE ERROR 8 -- can't open output log file=log.001", 1, false},
    {"merged_run_dir", "00000000.BBB", 11,
     "\n ERROR -- can't create run file 00000000.BBB", 1, false},
    // The logs are kept as well as they can be: the build goes on.
    {"journal_dir", "indxfile.log", 1, "\n ERROR fopenlog file not open", 0,
     true},
    {"error_log_dir", "indxerr.log", 1, "\n1 file(s) to be indexed    ", 0,
     true},
};

class blocked_output : public faults, public ::testing::WithParamInterface<blocked_case> {};

TEST_P(blocked_output, ends_with_its_message_and_keeps_the_inputs) {
  const blocked_case &c = GetParam();
  write_texts(c.texts);
  std::filesystem::create_directory(dir() / c.file);
  std::set<std::string> before = files();
  run_result r = run({"list", "XXXXXXX", "IDX"});
  EXPECT_EQ(r.status, c.status);
  if (c.goes_on) {
    EXPECT_THAT(r.console, HasSubstr(c.console));
    EXPECT_THAT(r.console, EndsWith("\n" + std::to_string(c.texts) + END_OF_RUN));
    EXPECT_FALSE(read_file("IDX.ALP").empty());
  } else {
    EXPECT_THAT(r.console, EndsWith(c.console));
    EXPECT_THAT(r.console, ::testing::Not(HasSubstr(END_OF_RUN)));
    // Nothing written but the record of a numbered report.
    std::set<std::string> after = files();
    after.erase("indxerr.log");
    EXPECT_EQ(after, before);
  }
  expect_inputs_kept();
}

INSTANTIATE_TEST_SUITE_P(names, blocked_output, ::testing::ValuesIn(blocked_cases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(faults, short_title_write_is_shown_the_build_goes_on_and_ends_failed) {
  // The one write wordcat reports and then passes over (standard input is
  // no terminal, so no key is awaited): under a file-size limit of 400
  // bytes the fifth title record finds no room, while every other file of
  // this small build (and its console) fits. The run ends with status 1,
  // and the index of the earlier build stays in place.
  write_file("a.txt", "aaa ### aaa ### aaa ### aaa ### aaa\r\n");
  write_file("list", "a.txt\r\n");
  ASSERT_EQ(run({"list", "###", "IDX"}).status, 0);
  file_map earlier = snapshot();
  write_file("a.txt", "aaa ### aaa ### aaa ### aaa ### bbb\r\n");
  inputs_ = {{"a.txt", read_file("a.txt")}, {"list", read_file("list")}, {"noise.wds", ""}};
  run_result r = run_with({"list", "###", "IDX"}, [] { faults_e2e::limit_file_size(400); });
  EXPECT_THAT(r.console, HasSubstr("\nlow count of chars_written\n\ntext_input="));
  EXPECT_THAT(r.console,
              EndsWith("\n5" + END_OF_RUN + "\n ERROR -- title file IDX.TIB is incomplete"));
  EXPECT_EQ(r.status, 1);
  file_map now = snapshot();
  for (const char *name : {"IDX.ALP", "IDX.BIN", "IDX.TIB", "IDX.tbl", "IDX.sec", "IDX.LGF"})
    EXPECT_EQ(now[name], earlier[name]) << name;
  EXPECT_TRUE(files_with_extension("tmp").empty());
  expect_inputs_kept();
}

// Distinct words of LETTERS letters, one per line, WORDS of them.
std::string distinct_words(int words, int letters) {
  std::string text;
  for (int i = 0; i < words; ++i) {
    int n = i;
    for (int k = 0; k < letters; ++k, n /= 26) text.push_back(static_cast<char>('a' + n % 26));
    text += "\r\n";
  }
  return text;
}

struct limit_case {
  const char *name;
  rlim_t bytes;         // the file-size limit
  std::string console;  // what the console ends with
};

[[maybe_unused]] void PrintTo(const limit_case &c, std::ostream *os) { *os << c.name; }

// 7000 distinct words of 12 letters: a run of about 161,000 bytes, an
// alphabetic index of about 294,000.
const limit_case limit_cases[] = {
    {"run_file_first", 64 * 1024, "\nfprintf error in hackfile    "},
    {"alphabetic_index_next", 200 * 1024, "\n ERROR printing to alpha_index_file"},
};

class file_size_limit : public faults, public ::testing::WithParamInterface<limit_case> {};

TEST_P(file_size_limit, write_past_the_limit_ends_the_build) {
  const limit_case &c = GetParam();
  write_file("words.txt", distinct_words(7000, 12));
  write_file("list", "words.txt\r\n");
  inputs_ = snapshot();
  rlim_t bytes = c.bytes;
  run_result r = run_with({"list", "XXXXXXX", "IDX"}, [bytes] { faults_e2e::limit_file_size(bytes); });
  EXPECT_EQ(r.status, 1);
  EXPECT_THAT(r.console, EndsWith(c.console));
  expect_inputs_kept();
}

INSTANTIATE_TEST_SUITE_P(limits, file_size_limit, ::testing::ValuesIn(limit_cases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(faults, table_past_the_file_size_limit_ends_the_build) {
  // Thirty texts with descriptions of 150 characters: a table of 8,550
  // bytes, whose records reach the file a buffer of 4,096 at a time, while
  // every other file of the build (and its console) stays under the limit
  // of 4,000 until then. The failed build leaves no index files.
  std::string list;
  for (int i = 0; i < 30; ++i) {
    std::string name = "t" + std::to_string(i) + ".txt";
    write_file(name, "The cat number" + std::to_string(i) + " sat.\r\n");
    list += name + " " + std::string(150, 'd') + "\r\n";
  }
  write_file("list", list);
  inputs_ = snapshot();
  run_result r = run_with({"list", "XXXXXXX", "IDX"}, [] { faults_e2e::limit_file_size(4000); });
  EXPECT_EQ(r.status, 1);
  EXPECT_THAT(r.console, EndsWith("\n ERROR writing to table file IDX.tbl"));
  EXPECT_FALSE(file_exists("IDX.tbl"));
  EXPECT_TRUE(files_with_extension("tmp").empty());
  expect_inputs_kept();
}

TEST_F(faults, working_directory_that_cannot_be_written) {
  // The run's working directory is removed under it: nothing can be
  // created there. The inputs lie elsewhere, named by full paths.
  write_texts(1);
  std::filesystem::create_directory(dir() / "work");
  std::string list = (dir() / "list").string();
  std::string work = (dir() / "work").string();
  write_file("list", (dir() / "t0.txt").string() + "\r\n");
  inputs_ = snapshot();
  run_result r = run_with({list, "XXXXXXX", "IDX"}, [work] {
    if (chdir(work.c_str()) != 0 || rmdir(work.c_str()) != 0) _exit(125);
  });
  EXPECT_EQ(r.status, 1);
  EXPECT_THAT(r.console, EndsWith("\ncan't open TBL file  IDX.tbl  "));
  EXPECT_FALSE(std::filesystem::exists(dir() / "work"));
  expect_inputs_kept();
}

// ---- inputs that change while wordcat runs -------------------------------------

TEST_F(faults, listed_file_removed_between_its_test_open_and_its_indexing) {
  // A stepped run: after the count report wordcat waits right after it has
  // opened the first file for indexing; the second file is removed then.
  write_file("first.txt", "first file words\r\n");
  write_file("second.txt", "second file words\r\n");
  write_file("list", "first.txt\r\nsecond.txt\r\n");
  start_stepped({"list", "XXXXXXX", "IDX"});
  ASSERT_TRUE(step_until([this] {
    return read_file("indxerr.log").find("\n23  2 file(s) to be indexed") != std::string::npos;
  }));
  std::filesystem::remove(dir() / "second.txt");
  release();
  run_result r = finish();
  EXPECT_EQ(r.status, 1);
  EXPECT_THAT(r.console, EndsWith("\ncan't open textfile  second.txt  "));
  EXPECT_THAT(read_file("indxerr.log"), EndsWith("\n26  can't open textfile   second.txt    100"));
  // The failed build leaves no index and no temporaries.
  EXPECT_FALSE(file_exists("IDX.tbl"));
  EXPECT_TRUE(files_with_extension("tmp").empty());
}

struct run_change_case {
  const char *name;
  std::function<void(const std::filesystem::path &run)> change;  // applied to the second run
  long output_checksum;  // what the merge adds up; 0: the run cannot be opened
};

[[maybe_unused]] void PrintTo(const run_change_case &c, std::ostream *os) { *os << c.name; }

// Each text "The cat numberN sat on the mat." gives a run of the lines CAT,
// DSSnnnnn, MAT, NUMBERN, SAT, THE and THE (checksum 67 + 68 + 77 + 78 +
// 83 + 2 * 84 = 541); the first run also holds the separator entry (88):
// 1170 in all.
constexpr long INPUT_CHECKSUM = 1170;

void rewrite(const std::filesystem::path &path, const std::string &bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

const run_change_case run_change_cases[] = {
    {"deleted", [](const auto &run) { std::filesystem::remove(run); }, 0},
    {"last_line_removed",
     [](const auto &run) {
       std::string bytes = wordcat_e2e::slurp(run);
       rewrite(run, bytes.substr(0, bytes.rfind("\r\n", bytes.size() - 3) + 2));
     },
     INPUT_CHECKSUM - 'T'},
    {"first_byte_changed",
     [](const auto &run) {
       std::string bytes = wordcat_e2e::slurp(run);
       bytes[bytes.find("MAT ")] = 'N';
       rewrite(run, bytes);
     },
     INPUT_CHECKSUM + 1},
    {"line_added",
     [](const auto &run) { rewrite(run, wordcat_e2e::slurp(run) + "ZEBRA 00020000\r\n"); },
     INPUT_CHECKSUM + 'Z'},
    {"emptied", [](const auto &run) { rewrite(run, ""); }, INPUT_CHECKSUM - 541},
};

class run_changed_between_passes : public faults,
                                   public ::testing::WithParamInterface<run_change_case> {};

TEST_P(run_changed_between_passes, fails_the_merge) {
  // A stepped run: the final pass waits right after it has created the
  // merge log (under its temporary name), after the indexing pass has
  // written both runs and the pass has opened the run list, while the
  // second run is changed.
  const run_change_case &c = GetParam();
  write_texts(2);
  start_stepped({"list", "XXXXXXX", "IDX"});
  ASSERT_TRUE(step_until_exists("IDX.LGF.tmp"));
  c.change(dir() / "00000001.AAA");
  release();
  run_result r = finish();
  EXPECT_EQ(r.status, 1);
  if (c.output_checksum == 0) {
    EXPECT_THAT(r.console, EndsWith("\n ERROR -- can't open file=00000001.AAA in merge"));
  } else {
    // Error 11 names a run of the group (which one is not fixed).
    char sums[128];
    std::snprintf(sums, sizeof sums, "\n input checksum =%ld.000000000000000  output checksum=%ld.000000000000000\n",
                  INPUT_CHECKSUM, c.output_checksum);
    EXPECT_THAT(r.console, ::testing::AnyOf(EndsWith(sums + std::string("00000000.AAA    ")),
                                            EndsWith(sums + std::string("00000001.AAA    "))));
    EXPECT_THAT(read_file("indxerr.log"),
                ::testing::AnyOf(EndsWith("\n11  00000000.AAA       100"),
                                 EndsWith("\n11  00000001.AAA       100")));
  }
  EXPECT_THAT(r.console, ::testing::Not(HasSubstr(END_OF_RUN)));
  expect_inputs_kept();
}

INSTANTIATE_TEST_SUITE_P(changes, run_changed_between_passes,
                         ::testing::ValuesIn(run_change_cases),
                         [](const auto &info) { return std::string(info.param.name); });

// ---- the final pass on workers -------------------------------------------------
//
// The final pass of a build on several workers merges its runs in parts and
// shows nothing until all of them are done; when anything could come out
// differently it merges as the sequential build does. Either way a build
// under 8 workers ends as the sequential one: same status, console and
// files, for the faults above met in the final pass and for runs changed
// so that they still pass the checksums.

// Adds LINES to the run RUN, keeping its lines in order, and mends the line
// of the run list beside it that names the run (line count and checksum),
// so that the change passes the checksums.
void add_lines_mended(const std::filesystem::path &run, std::vector<std::string> lines) {
  std::string bytes = wordcat_e2e::slurp(run);
  size_t first = bytes.find("\r\n") + 2;
  for (size_t at = first; at < bytes.size();) {
    size_t lf = bytes.find('\n', at);
    size_t stop = lf == std::string::npos ? bytes.size() : lf + 1;
    lines.push_back(bytes.substr(at, stop - at));
    at = stop;
  }
  std::sort(lines.begin(), lines.end());
  long checksum = 0;
  std::string text = bytes.substr(0, first);
  for (const std::string &line : lines) {
    checksum += static_cast<unsigned char>(line[0]);
    text += line;
  }
  rewrite(run, text);
  std::filesystem::path list = run.parent_path() / "log.000";
  std::string listed = wordcat_e2e::slurp(list), mended;
  const std::string name = run.filename().string();
  for (size_t at = 0; at < listed.size();) {
    size_t stop = listed.find('\n', at) + 1;
    std::string line = listed.substr(at, stop - at);
    if (line.find(name) != std::string::npos) {
      char text_line[128];
      std::snprintf(text_line, sizeof text_line, "* 000 000 000 000 %06ld %ld %s\r\n",
                    static_cast<long>(lines.size()), checksum, name.c_str());
      line = text_line;
    }
    mended += line;
    at = stop;
  }
  rewrite(list, mended);
}

const run_change_case mended_change_cases[] = {
    // lines the index writer refuses (a first byte below 32 or above 126,
    // no posting), a word of more than 20 characters, bytes above 127
    {"odd_lines",
     [](const auto &run) {
       add_lines_mended(run, {"\x01LOW 00010001\r\n", "NOPOSTING\r\n", "ZZTOP zz\r\n",
                              "\xc3\xa9T\xc3\xa9 00010002\r\n",
                              "XQXAVERYLONGSEPARATORWORDOFMANY 00010003\r\n",
                              "CAF\xc3\xa9 00010004\r\n"});
     },
     0},
    {"word_ending_at_a_tab",
     [](const auto &run) { add_lines_mended(run, {"CAT\t00010005\r\n", "CAT\t00010006\r\n"}); },
     0},
    // two lines swapped: the checksums hold, the run is out of order
    {"lines_swapped",
     [](const auto &run) {
       std::string bytes = wordcat_e2e::slurp(run);
       size_t cat = bytes.find("CAT "), mat = bytes.find("MAT ");
       std::swap_ranges(bytes.begin() + static_cast<long>(cat), bytes.begin() + static_cast<long>(cat) + 3,
                        bytes.begin() + static_cast<long>(mat));
       rewrite(run, bytes);
     },
     0},
};

class final_pass_on_workers : public faults,
                              public ::testing::WithParamInterface<run_change_case> {
 protected:
  struct outcome {
    run_result result;
    file_map files;
  };

  // Removes everything but the inputs, a stepped run's journal folder too.
  void clear_outputs() const {
    for (const auto &entry : std::filesystem::directory_iterator(dir()))
      if (inputs_.count(entry.path().filename().string()) == 0) std::filesystem::remove_all(entry.path());
  }

  outcome taken(const run_result &result) const {
    outcome o{result, snapshot()};
    if (o.files.count("indxfile.log"))
      o.files["indxfile.log"] = renumbered_journal(o.files["indxfile.log"]);
    return o;
  }

  static void expect_same(const outcome &sequential, const outcome &parallel) {
    EXPECT_EQ(parallel.result.status, sequential.result.status);
    EXPECT_EQ(parallel.result.console, sequential.result.console);
    std::set<std::string> names_sequential, names_parallel;
    for (const auto &file : sequential.files) names_sequential.insert(file.first);
    for (const auto &file : parallel.files) names_parallel.insert(file.first);
    EXPECT_EQ(names_parallel, names_sequential);
    for (const auto &[name, bytes] : sequential.files) {
      auto found = parallel.files.find(name);
      if (found == parallel.files.end()) continue;
      EXPECT_TRUE(found->second == bytes) << name << " differs";
    }
  }
};

TEST_P(final_pass_on_workers, ends_as_the_sequential_pass_after_a_run_changed) {
  // Stepped runs under 1 and 8 workers, the second run changed where the
  // final pass waits after it has created the merge log.
  const run_change_case &c = GetParam();
  write_texts(2);
  std::vector<outcome> outcomes;
  for (const char *jobs : {"1", "8"}) {
    clear_outputs();
    start_stepped({"-j", jobs, "list", "XXXXXXX", "IDX"});
    ASSERT_TRUE(step_until_exists("IDX.LGF.tmp"));
    c.change(dir() / "00000001.AAA");
    release();
    outcomes.push_back(taken(finish()));
  }
  expect_same(outcomes[0], outcomes[1]);
  expect_inputs_kept();
}

std::vector<run_change_case> every_change_case() {
  std::vector<run_change_case> all(std::begin(run_change_cases), std::end(run_change_cases));
  all.insert(all.end(), std::begin(mended_change_cases), std::end(mended_change_cases));
  return all;
}

INSTANTIATE_TEST_SUITE_P(changes, final_pass_on_workers, ::testing::ValuesIn(every_change_case()),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(final_pass_on_workers, index_past_the_file_size_limit_ends_as_the_sequential_pass) {
  // The alphabetic index (7000 distinct words, about 294,000 bytes) or the
  // binary index (40,000 postings of one word in six runs of at most
  // 113,000 bytes, 160,000 bytes) meets the limit first.
  std::string one_word;
  for (int i = 0; i < 40000; ++i) one_word += i % 10 == 9 ? "word\r\n" : "word ";
  const struct {
    std::string text;
    rlim_t bytes;
    const char *console;
  } limits[] = {
      {distinct_words(7000, 12), 200 * 1024, "\n ERROR printing to alpha_index_file"},
      {one_word, 128 * 1024, "\n ERROR writing to binary_index_file"},
  };
  for (const auto &limit : limits) {
    SCOPED_TRACE(limit.console);
    for (const auto &entry : std::filesystem::directory_iterator(dir())) std::filesystem::remove_all(entry.path());
    write_file("noise.wds", "");
    write_file("words.txt", limit.text);
    write_file("list", "words.txt\r\n");
    inputs_ = snapshot();
    std::vector<outcome> outcomes;
    rlim_t bytes = limit.bytes;
    for (const char *jobs : {"1", "8"}) {
      clear_outputs();
      outcomes.push_back(taken(run_with({"-j", jobs, "list", "XXXXXXX", "IDX"},
                                        [bytes] { faults_e2e::limit_file_size(bytes); })));
    }
    EXPECT_EQ(outcomes[0].result.status, 1);
    EXPECT_THAT(outcomes[0].result.console, EndsWith(limit.console));
    expect_same(outcomes[0], outcomes[1]);
    expect_inputs_kept();
  }
}

// ---- the noise-word file -------------------------------------------------------

TEST_F(faults, missing_noise_file_ends_the_build_before_it_starts) {
  write_file("a.txt", "the cat and the dog\r\n");
  write_file("list", "a.txt\r\n");
  std::filesystem::remove(dir() / "noise.wds");
  run_result r = run({"list", "XXXXXXX", "IDX"});
  EXPECT_EQ(r.status, 1);
  EXPECT_THAT(r.console, EndsWith("\n1 file(s) to be indexed    \n ERROR -- cant open file noise.wds"));
  // Found before anything is written.
  EXPECT_EQ(files(), (std::set<std::string>{"a.txt", "list"}));
}

TEST_F(faults, empty_or_blank_noise_file_leaves_the_short_word_rule_alone) {
  write_file("a.txt", "the cat and of a dog\r\n");
  write_file("list", "a.txt\r\n");
  const std::vector<std::string> all = {"AND", "CAT", "DOG", "DSS00001", "THE", "XQXXXXXXXX"};
  for (const char *noise : {"", " \r\n\t\r\n"}) {
    write_file("noise.wds", noise);
    ASSERT_EQ(run({"list", "XXXXXXX", "IDX"}).status, 0);
    EXPECT_EQ(index_words(read_file("IDX.ALP")), all);
  }
  write_file("noise.wds", "the And\r\nOF\r\n");
  ASSERT_EQ(run({"list", "XXXXXXX", "IDX"}).status, 0);
  EXPECT_EQ(index_words(read_file("IDX.ALP")),
            (std::vector<std::string>{"CAT", "DOG", "DSS00001", "XQXXXXXXXX"}));
}

// ---- killed in the middle of the merges, then run again --------------------------

struct kill_case {
  const char *name;
  const char *created;  // a stepped run is killed as it waits right after creating this file
  // What the killed run left in the working directory DIR.
  std::function<void(const std::filesystem::path &dir)> check_killed;
};

[[maybe_unused]] void PrintTo(const kill_case &c, std::ostream *os) { *os << c.name; }

const kill_case kill_cases[] = {
    // Between the groups of the intermediate pass: the first ten runs are
    // merged into 00000000.BBB and deleted, the eleventh waits.
    {"intermediate_pass", "00000001.BBB",
     [](const std::filesystem::path &dir) {
       EXPECT_EQ(line_count(wordcat_e2e::slurp(dir / "log.001")), 1u);
       EXPECT_TRUE(std::filesystem::exists(dir / "00000000.BBB"));
       EXPECT_FALSE(std::filesystem::exists(dir / "00000009.AAA"));
       EXPECT_TRUE(std::filesystem::exists(dir / "0000000a.AAA"));
     }},
    // In the final pass: the alphabetic index is created, empty.
    {"final_pass", "IDX.ALP.tmp",
     [](const std::filesystem::path &dir) {
       EXPECT_EQ(wordcat_e2e::slurp(dir / "IDX.ALP.tmp"), "");
       EXPECT_FALSE(std::filesystem::exists(dir / "IDX.ALP"));
       EXPECT_EQ(line_count(wordcat_e2e::slurp(dir / "log.001")), 2u);
       EXPECT_TRUE(std::filesystem::exists(dir / "00000001.BBB"));
     }},
};

class killed_run : public faults, public ::testing::WithParamInterface<kill_case> {};

TEST_P(killed_run, run_again_leaves_the_files_of_a_clean_run) {
  const kill_case &c = GetParam();
  write_texts(11);
  const std::vector<std::string> args = {"list", "XXXXXXX", "IDX"};
  run_result clean = run(args);
  ASSERT_EQ(clean.status, 0);
  file_map clean_files = snapshot();
  for (const auto &[name, bytes] : clean_files)
    if (!inputs_.count(name)) std::filesystem::remove(dir() / name);

  start_stepped(args);
  ASSERT_TRUE(step_until_exists(c.created));
  kill_run();
  c.check_killed(dir());
  // What a kill during the write would have left: a part of the file.
  write_file(c.created, "* 000 000 0");
  std::filesystem::remove(dir() / "indxfile.log");

  run_result again = run(args);
  EXPECT_EQ(again.status, 0);
  EXPECT_EQ(again.console, clean.console);
  file_map again_files = snapshot();
  std::set<std::string> clean_names, again_names;
  for (const auto &entry : clean_files) clean_names.insert(entry.first);
  for (const auto &entry : again_files) again_names.insert(entry.first);
  // A run file of the killed run that the new run does not write again
  // would stay behind; here each is written again and used up.
  EXPECT_EQ(again_names, clean_names);
  for (const auto &[name, bytes] : clean_files) {
    if (name == "indxfile.log")
      EXPECT_EQ(masked_journal(again_files[name]), masked_journal(bytes));
    else
      EXPECT_EQ(again_files[name], bytes) << name;
  }
}

INSTANTIATE_TEST_SUITE_P(points, killed_run, ::testing::ValuesIn(kill_cases),
                         [](const auto &info) { return std::string(info.param.name); });

}  // namespace
