// Merge: the group merge in memory against a sorted
// model, and merge passes over hand-made run files: modes 10 and 11, groups
// of ten with the empty trailing group, empty runs, identical lines, long
// names, deletion, the checksum failure and the files that stop a pass (on
// workers too, where the groups merged ahead leave nothing).
#include "build_test_support.h"

#include "indexer/jobs.h"
#include "indexer/merge.h"

#include <algorithm>
#include <filesystem>
#include <random>
#include <vector>

namespace {

using build_test::captured_console;
using build_test::capture_console;
using ::testing::HasSubstr;

// A run held in memory; it notes when it is used up.
class memory_source : public merge_source {
 public:
  // Takes the lines by value and moves them in, so the caller's run stays whole for the later
  // checks. The event list is borrowed and has to outlive the source.
  memory_source(std::vector<std::string> lines, int id, std::vector<std::string> *events)
      : lines_(std::move(lines)), id_(id), events_(events) {}
  // The view points into lines_, which is not changed after construction, so it stays valid while
  // the source lives and is not moved. At the end the call returns false and leaves the argument
  // as it was.
  bool next_line(std::string_view &line) override {
    if (next_ >= lines_.size()) return false;
    line = lines_[next_++];
    return true;
  }
  // The prefix "used up " is eight characters long; the model test cuts it off with substr(8) to
  // get the id back, so the two must change together.
  void used_up() override { events_->push_back("used up " + std::to_string(id_)); }

 private:
  std::vector<std::string> lines_;
  size_t next_ = 0;
  int id_;
  std::vector<std::string> *events_;
};

// Writes to the same event list as the sources. With one shared list the test can see which line
// came directly before a run was used up, which two separate lists would not show.
class memory_sink : public merge_sink {
 public:
  explicit memory_sink(std::vector<std::string> *events) : events_(events) {}
  // Copies the line, because the view need not outlive the call. An empty line is still recorded,
  // as "line " with nothing after it.
  void put_line(std::string_view line) override { events_->push_back("line " + std::string(line)); }

 private:
  std::vector<std::string> *events_;
};

// Runs of random word lines, some of them empty, merged in memory: the
// output is the sorted union, each run is used up right after its last
// line, and the checksum is the sum of the first bytes.
TEST(merge_group, matches_a_sorted_model) {
  // The seed is fixed, so a failing round comes back with the same runs.
  std::mt19937 random(20261222);
  for (int count : {0, 1, 2, 3, 9, 10}) {
    for (int round = 0; round < 20; ++round) {
      std::vector<std::vector<std::string>> runs(static_cast<size_t>(count));
      std::vector<std::string> all;
      double checksum = 0;
      for (auto &run : runs) {
        // A quarter of the runs are made empty on purpose, and a few more come out empty when the
        // second draw is 0.
        int lines = static_cast<int>(random() % 4 == 0 ? 0 : random() % 30);
        for (int i = 0; i < lines; ++i) {
          // Few letters, short words and four possible numbers keep the choice of lines small, so
          // equal lines turn up both within a run and across runs.
          std::string word(1 + random() % 3, 'A');
          for (char &c : word) c = static_cast<char>('A' + random() % 3);
          if (random() % 8 == 0) word[0] = '\xff';  // sorts near the end mark
          char line[32];
          std::snprintf(line, sizeof line, "%s %08x\r\n", word.c_str(),
                        static_cast<unsigned>(random() % 4));
          run.push_back(line);
          all.push_back(line);
          // The cast makes the byte '\xff' count as 255; a signed char would add -1 instead.
          checksum += static_cast<unsigned char>(line[0]);
        }
        // std::string compares its characters as unsigned bytes, so words beginning with '\xff'
        // sort after the letters. The merge has to use the same order to match the model.
        std::sort(run.begin(), run.end());
      }
      std::sort(all.begin(), all.end());

      std::vector<std::string> events;
      std::vector<memory_source> sources;
      // The id is the index in the pointer array, so outcome.last_used_up can later be compared
      // with the ids in the events.
      for (int i = 0; i < count; ++i) sources.emplace_back(runs[static_cast<size_t>(i)], i, &events);
      std::vector<merge_source *> pointers;
      // Pointers are taken in a second loop, once the vector has stopped growing: emplace_back may
      // move the earlier sources and leave their old addresses dangling.
      for (auto &s : sources) pointers.push_back(&s);
      memory_sink sink(&events);
      // For count 0 the vector is empty and data() may be null, so the merge has to finish without
      // reading the array.
      merge_outcome outcome = merge_group(pointers.data(), count, sink);

      std::vector<std::string> merged;
      int empty_runs = 0;
      for (const auto &run : runs) empty_runs += run.empty() ? 1 : 0;
      for (size_t e = 0; e < events.size(); ++e) {
        if (events[e].rfind("line ", 0) == 0) {
          // Bare "line " events come from empty runs and are left out of the union. No real line
          // is lost by this, since those made above hold at least a word, a number and CR LF.
          if (events[e] != "line ") merged.push_back(events[e].substr(5));
          continue;
        }
        int id = std::stoi(events[e].substr(8));
        const auto &run = runs[static_cast<size_t>(id)];
        // Used up right after its last line (or its empty line) was passed on.
        ASSERT_GT(e, 0u);
        std::string last = run.empty() ? "line " : "line " + run.back();
        // This compares text, not origin: if two runs end in the same line, the event before
        // either one's note may stem from the other run. The order of equal lines is thus left
        // open.
        EXPECT_EQ(events[e - 1], last) << "run " << id;
      }
      EXPECT_EQ(merged, all);
      EXPECT_EQ(std::count_if(events.begin(), events.end(),
                              [](const std::string &e) { return e.rfind("used up", 0) == 0; }),
                count);
      // Empty runs sort first: each passes on its empty line and is used up.
      for (size_t i = 0; i < static_cast<size_t>(empty_runs); ++i) {
        // Two empty runs must give "line ", "used up x", "line ", "used up y", so pair i sits at 2
        // * i and 2 * i + 1. Which empty run goes first is not fixed here.
        EXPECT_EQ(events[2 * i], "line ");
        EXPECT_EQ(events[2 * i + 1].rfind("used up ", 0), 0u);
      }
      // Exact comparison of doubles is fine here: the sums are whole numbers of at most 10 * 29 *
      // 255 = 73950, which a double holds without rounding.
      EXPECT_EQ(outcome.checksum, checksum);
      if (count == 0) {
        EXPECT_EQ(outcome.last_used_up, -1);
        EXPECT_TRUE(events.empty());
      } else {
        EXPECT_EQ("used up " + std::to_string(outcome.last_used_up), events.back());
      }
    }
  }
}

// Merge passes over run files in the working directory.
class merge_files_test : public build_test::work_dir {
 protected:
  // Writes run NAME holding LINES (word lines without line ends, ascending),
  // notes it as a run of the build, and returns its run-list line, CR LF
  // included.
  static std::string write_run(const std::string &name, const std::vector<std::string> &lines) {
    // Sums the first byte of each line, the same rule by which the merge is checked. A list line
    // built here therefore agrees with its run until a test alters one of them.
    double checksum = 0;
    std::string body;
    for (const auto &line : lines) {
      checksum += static_cast<unsigned char>(line[0]);
      body += line + "\r\n";
    }
    char list_line[256];
    // For five_lines the count prints as 000005 and the checksum as 00000390. The buffer takes
    // names of up to 194 characters; a longer one would cut off the CR LF that separates the list
    // lines.
    std::snprintf(list_line, sizeof list_line, "* %-13s %08ld %08ld %08ld %06d %08g %s\r\n",
                  "text.txt", 0L, 0L, 100L, static_cast<int>(lines.size()), checksum, name.c_str());
    // The run file starts with its own list line, followed by the word lines. The merged output
    // runs are expected in the same layout.
    write_file(name, list_line + body);
    // Without this note the pass would refuse the run, as the test with a.txt in its run list
    // shows.
    note_run_file(name);
    return list_line;
  }

  // N runs of one line each, "W%04d 00010000" for run i, listed in "log.000".
  static std::vector<std::string> write_single_line_runs(int n) {
    std::string list;
    std::vector<std::string> names;
    for (int i = 0; i < n; ++i) {
      char name[16], word[16];
      std::snprintf(name, sizeof name, "%08x.AAA", static_cast<unsigned>(i));
      // The numbers fall from run to run and start again after 0, so the list is out of word order
      // and words repeat. With n = 11 the runs hold 4, 3, 2, 1, 0, 6, 5, 4, 3, 2, 1.
      std::snprintf(word, sizeof word, "W%04d 00010000", (n - i) % 7);
      list += write_run(name, {word});
      names.push_back(name);
    }
    write_file("log.000", list);
    return names;
  }
};

// The total is A 65 + F 70 + P 80 + U 85 + Z 90.
const std::vector<std::string> five_lines = {"ALPHA 00010000", "FOX 00010001", "PEAR 00010002",
                                             "UNCLE 00010003", "ZULU 00010004"};  // 390
// B 66 + H 72 + N 78 + T 84. Its words fall between those of five_lines, so the merge has to
// switch between the runs, and this one is used up first, after TANGO.
const std::vector<std::string> four_lines = {"BRAVO 00020000", "HOTEL 00020001", "NOVEMBER 00020002",
                                             "TANGO 00020003"};  // 300

// The two lists above in merged order. Their checksums add up to 390 + 300 = 690, the figure
// expected from both kinds of pass.
const std::string nine_merged =
    "ALPHA 00010000\r\nBRAVO 00020000\r\nFOX 00010001\r\nHOTEL 00020001\r\n"
    "NOVEMBER 00020002\r\nPEAR 00010002\r\nTANGO 00020003\r\nUNCLE 00010003\r\nZULU 00010004\r\n";

TEST_F(merge_files_test, intermediate_pass_over_two_runs) {
  write_file("log.000", write_run("00000000.AAA", five_lines) + write_run("00000001.AAA", four_lines));
  capture_console();
  merge_files("log.000", "BBB", "log.001", MERGE_INTERMEDIATE, nullptr, nullptr);
  EXPECT_EQ(captured_console(), "\r\nMERGE  lines_out=000009  checksum=690  outfile=00000000.BBB");
  // One string serves for two checks, as the same line goes into the new run list and stands at
  // the head of the merged run. A later pass can then read the output like any other run.
  const std::string list_line = "* 000 000 000 000 000009 690 00000000.BBB\r\n";
  EXPECT_EQ(read_file("log.001"), list_line);
  EXPECT_EQ(read_file("00000000.BBB"), list_line + nine_merged);
  EXPECT_FALSE(file_exists("00000000.AAA"));
  EXPECT_FALSE(file_exists("00000001.AAA"));
  // The runs are deleted once merged, but the list that named them stays.
  EXPECT_TRUE(file_exists("log.000"));
  EXPECT_EQ(journal_open_count(), 0);
  std::string journal = build_test::masked_journal(read_file(JOURNAL_NAME));
  // Fixes the order of opening: both lists, then the output run, then the runs of the group, which
  // makes five files open at once. Both runs are closed under slot 0, and the count has to come
  // back to 0.
  EXPECT_EQ(journal,
            "\r\nOPENING PTR  log.000  rb  in_log_file  log.000   files open=1"
            "\r\nOPENING PTR  log.001  wb  out_log_file  log.001   files open=2"
            "\r\nOPENING PTR  00000000.BBB  wb  output_file  00000000.BBB   files open=3"
            "\r\nOPENING PTR  00000000.AAA  rb  FileData[count].handle  00000000.AAA   files open=4"
            "\r\nOPENING PTR  00000001.AAA  rb  FileData[count].handle  00000001.AAA   files open=5"
            "\r\n          CLOSING  PTR FileDataPoint[0]->handle  files open =4"
            "\r\n          CLOSING  PTR FileDataPoint[0]->handle  files open =3"
            "\r\n          CLOSING  PTR output_file  files open =2"
            "\r\n          CLOSING  PTR in_log_file  files open =1"
            "\r\n          CLOSING  PTR out_log_file  files open =0");
}

TEST_F(merge_files_test, final_pass_over_the_same_runs_writes_the_index) {
  write_file("log.000", write_run("00000000.AAA", five_lines) + write_run("00000001.AAA", four_lines));
  capture_console();
  // A final pass gets no extension, since it writes the index in place of a merged run. The null
  // extension shows as "(null)" in the console line and in the list, though no file of that name
  // may appear.
  merge_files("log.000", nullptr, "IDX.LGF", MERGE_FINAL, "IDX.ALP", "IDX.BIN");
  EXPECT_EQ(captured_console(),
            "\r\nMERGE  lines_out=000009  checksum=690  outfile=00000000.(null)");
  EXPECT_EQ(read_file("IDX.LGF"), "* 000 000 000 000 000009 690 00000000.(null)\r\n");
  // Columns are the word in 20 characters, then the offset into IDX.BIN and the number of
  // references in 10 each. With one four-byte reference per word, the offsets go up by 4.
  EXPECT_EQ(read_file("IDX.ALP"),
            "ALPHA               0         1         \r\n"
            "BRAVO               4         1         \r\n"
            "FOX                 8         1         \r\n"
            "HOTEL               12        1         \r\n"
            "NOVEMBER            16        1         \r\n"
            "PEAR                20        1         \r\n"
            "TANGO               24        1         \r\n"
            "UNCLE               28        1         \r\n"
            "ZULU                32        1         \r\n");
  // Each reference is the line's hexadecimal number stored low byte first: FOX 00010001 becomes 01
  // 00 01 00. The length 36 (9 * 4) must be given, as the literal holds zero bytes and would
  // otherwise end at the first.
  EXPECT_EQ(read_file("IDX.BIN"), std::string("\x00\x00\x01\x00" "\x00\x00\x02\x00"
                                              "\x01\x00\x01\x00" "\x01\x00\x02\x00"
                                              "\x02\x00\x02\x00" "\x02\x00\x01\x00"
                                              "\x03\x00\x02\x00" "\x03\x00\x01\x00"
                                              "\x04\x00\x01\x00", 36));
  EXPECT_FALSE(file_exists("00000000.AAA"));
  EXPECT_FALSE(file_exists("00000001.AAA"));
  EXPECT_FALSE(file_exists("00000000.(null)"));
}

TEST_F(merge_files_test, final_pass_over_no_runs_writes_an_empty_index) {
  write_file("log.000", "");
  capture_console();
  merge_files("log.000", nullptr, "IDX.LGF", MERGE_FINAL, "IDX.ALP", "IDX.BIN");
  EXPECT_EQ(captured_console(), "\r\nMERGE  lines_out=000000  checksum=0  outfile=00000000.(null)");
  EXPECT_EQ(read_file("IDX.LGF"), "* 000 000 000 000 000000 0 00000000.(null)\r\n");
  // Even without words the file is not empty: it holds one line with a 0 padded to ten columns,
  // while IDX.BIN has no bytes.
  EXPECT_EQ(read_file("IDX.ALP"), "0         \r\n");
  EXPECT_EQ(read_file("IDX.BIN"), "");
}

struct group_case {
  int runs;
  // A multiple of ten ends in an output run without lines: 10 runs give outputs of 10 and 0 lines,
  // 20 runs give 10, 10 and 0.
  int outputs;  // runs the intermediate pass writes: runs / 10 + 1
};

class intermediate_groups : public merge_files_test,
                            public ::testing::WithParamInterface<group_case> {};

TEST_P(intermediate_groups, ten_at_a_time_then_one_more) {
  const group_case c = GetParam();
  std::vector<std::string> names = write_single_line_runs(c.runs);
  std::vector<std::string> list_lines;
  capture_console();
  merge_files("log.000", "BBB", "log.001", MERGE_INTERMEDIATE, nullptr, nullptr);
  std::string console = captured_console();

  std::string expected_list, expected_console;
  for (int g = 0; g < c.outputs; ++g) {
    int first = g * MERGE_FAN_IN;
    // For 21 runs the third group starts at 20 and has min(10, 1) = 1 run; for 10 runs the second
    // starts at 10 and has none. A value of outputs above runs / 10 + 1 would make this negative.
    int size = std::min(MERGE_FAN_IN, c.runs - first);
    std::vector<std::string> lines;
    for (int i = first; i < first + size; ++i) {
      char word[32];
      // Must stay the same formula as in write_single_line_runs, with c.runs for n, or the
      // expected lines no longer match the files.
      std::snprintf(word, sizeof word, "W%04d 00010000\r\n", (c.runs - i) % 7);
      lines.push_back(word);
    }
    std::sort(lines.begin(), lines.end());
    char name[16], list_line[128];
    std::snprintf(name, sizeof name, "%08x.BBB", static_cast<unsigned>(g));
    // Each line begins with 'W' (87), so a full group has the checksum 870 and an empty one 0.
    std::snprintf(list_line, sizeof list_line, "* 000 000 000 000 %06d %d %s\r\n", size,
                  size * 'W', name);
    std::string body;
    for (const auto &line : lines) body += line;
    EXPECT_EQ(read_file(name), list_line + body) << name;
    expected_list += list_line;
    char console_line[160];
    std::snprintf(console_line, sizeof console_line,
                  "\r\nMERGE  lines_out=%06d  checksum=%d  outfile=%s", size, size * 'W', name);
    expected_console += console_line;
  }
  EXPECT_EQ(read_file("log.001"), expected_list);
  EXPECT_EQ(console, expected_console);
  // Checked over the whole list, so runs of the later groups must be gone as well.
  for (const auto &name : names) EXPECT_FALSE(file_exists(name)) << name;
  char one_more[16];
  std::snprintf(one_more, sizeof one_more, "%08x.BBB", static_cast<unsigned>(c.outputs));
  // The first number past the expected outputs must be free, which catches a pass that writes one
  // group too many.
  EXPECT_FALSE(file_exists(one_more));
}

// The counts lie on both sides of ten and twenty, where the number of groups changes. The last
// argument builds the test names, which have to be unique and made of letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(runs, intermediate_groups,
                         ::testing::Values(group_case{1, 1}, group_case{9, 1}, group_case{10, 2},
                                           group_case{11, 2}, group_case{19, 2}, group_case{20, 3},
                                           group_case{21, 3}),
                         [](const auto &info) { return "runs_" + std::to_string(info.param.runs); });

TEST_F(merge_files_test, empty_runs_and_identical_lines) {
  write_file("log.000", write_run("00000000.AAA", {}) +
                            write_run("00000001.AAA", {"SAME 00010000", "ZED 00010001"}) +
                            write_run("00000002.AAA", {}) +
                            write_run("00000003.AAA", {"SAME 00010000"}));
  capture_console();
  merge_files("log.000", "BBB", "log.001", MERGE_INTERMEDIATE, nullptr, nullptr);
  // Both SAME lines count: 83 + 83 + 90 = 256. Identical lines are kept, not folded into one, and
  // the two empty runs add neither a line nor a checksum.
  EXPECT_EQ(captured_console(), "\r\nMERGE  lines_out=000003  checksum=256  outfile=00000000.BBB");
  EXPECT_EQ(read_file("00000000.BBB"), "* 000 000 000 000 000003 256 00000000.BBB\r\n"
                                       "SAME 00010000\r\nSAME 00010000\r\nZED 00010001\r\n");
  for (const char *name : {"00000000.AAA", "00000001.AAA", "00000002.AAA", "00000003.AAA"})
    EXPECT_FALSE(file_exists(name)) << name;
}

TEST_F(merge_files_test, empty_run_in_the_final_pass_adds_nothing_to_the_index) {
  write_file("log.000", write_run("00000000.AAA", {}) + write_run("00000001.AAA", {"WORD 00010000"}));
  capture_console();
  merge_files("log.000", nullptr, "IDX.LGF", MERGE_FINAL, "IDX.ALP", "IDX.BIN");
  captured_console();
  // The empty line that an empty run passes through the merge must not become an index entry, so
  // WORD comes first, at offset 0.
  EXPECT_EQ(read_file("IDX.ALP"), "WORD                0         1         \r\n");
  EXPECT_EQ(read_file("IDX.BIN"), std::string("\x00\x00\x01\x00", 4));
  EXPECT_FALSE(file_exists("00000000.AAA"));
}

TEST_F(merge_files_test, long_names_and_lines_are_taken_whole) {
  const std::string long_name = std::string(150, 'r') + ".AAA";
  const std::string long_path(300, 'p');
  // Only the file is wanted here; the returned list line is dropped, because its text-file field
  // is the short one. The line written by hand below repeats its count 1 and its checksum 76, the
  // value of 'L'.
  write_run(long_name, {"LONG 00010000"});
  // A run-list line whose text-file field is far longer than usual.
  write_file("log.000", "* " + long_path + " 00000000 00000000 00000100 000001 00000076 " +
                            long_name + "\r\n");
  capture_console();
  merge_files("log.000", "BBB", "log.001", MERGE_INTERMEDIATE, nullptr, nullptr);
  captured_console();
  EXPECT_EQ(read_file("00000000.BBB"), "* 000 000 000 000 000001 76 00000000.BBB\r\nLONG 00010000\r\n");
  EXPECT_FALSE(file_exists(long_name));
}

TEST_F(merge_files_test, line_counts_of_a_damaged_run_list_add_up_without_overflowing) {
  std::string first = write_run("00000000.AAA", five_lines);
  std::string second = write_run("00000001.AAA", four_lines);
  // The eight characters replaced are the six digits with the blank on either side, so the fields
  // stay separated.
  first.replace(first.find(" 000005 "), 8, " 9223372036854775807 ");
  second.replace(second.find(" 000004 "), 8, " 9223372036854775807 ");
  write_file("log.000", first + second);
  capture_console();
  merge_files("log.000", "BBB", "log.001", MERGE_INTERMEDIATE, nullptr, nullptr);
  captured_console();
  // The count comes from the list lines, not from the nine lines merged. Adding two values of 2^63
  // - 1 would overflow, so the total stays at that limit; the checksum is still the true 690.
  EXPECT_EQ(read_file("log.001"), "* 000 000 000 000 9223372036854775807 690 00000000.BBB\r\n");
}

TEST_F(merge_files_test, altered_run_fails_the_checksum) {
  std::string list = write_run("00000000.AAA", five_lines);
  write_file("log.000", list);
  // One word line lost after the run was listed.
  std::string run = read_file("00000000.AAA");
  // Cuts off the last line, so the bytes read add up to 390 - 90 = 300 while the list still says
  // 390.
  write_file("00000000.AAA", run.substr(0, run.size() - std::string("ZULU 00010004\r\n").size()));
  // The pass ends the process, so it runs in a child. EXPECT_EXIT matches what the child wrote to
  // stderr, which is why the console is sent there first.
  EXPECT_EXIT(
      {
        build_test::console_to_stderr();
        merge_files("log.000", "BBB", "log.001", MERGE_INTERMEDIATE, nullptr, nullptr);
      },
      ::testing::ExitedWithCode(1),
      HasSubstr("\n input checksum =390.000000000000000  output checksum=300.000000000000000"
                "\n00000000.AAA    "));
  // Files written by the child stay in the working directory, so the parent can read the error log
  // after the exit.
  EXPECT_EQ(read_file(ERROR_LOG_NAME), "\n11" "  " "00000000.AAA" "  " " " "  " " " " " "100");
}

TEST_F(merge_files_test, listed_name_that_is_no_run_of_the_build_is_neither_read_nor_deleted) {
  // A run list naming a file of the working directory that the build did
  // not create (an input, say) stops the pass before it is opened.
  write_file("a.txt", "ALPHA 00010000\r\n");
  // The count 1 and the checksum 65 ('A') agree with the text of a.txt, so the numbers give no
  // reason to refuse it. The file is simply not noted with note_run_file.
  write_file("log.000", write_run("00000000.AAA", five_lines) +
                            "* a.txt 00000000 00000000 00000100 000001 00000065 a.txt\r\n");
  EXPECT_EXIT(
      {
        build_test::console_to_stderr();
        merge_files("log.000", "BBB", "log.001", MERGE_INTERMEDIATE, nullptr, nullptr);
      },
      ::testing::ExitedWithCode(1), ::testing::EndsWith("\n ERROR -- can't open file=a.txt in merge"));
  EXPECT_EQ(read_file("a.txt"), "ALPHA 00010000\r\n");
  // An opening would be journaled as the name followed by its mode, as in the first pass test, so
  // the missing text shows that the file was not opened for reading.
  EXPECT_THAT(read_file(JOURNAL_NAME), ::testing::Not(HasSubstr("  a.txt  rb")));
}

TEST_F(merge_files_test, a_pass_on_workers_that_fails_leaves_what_the_sequential_pass_leaves) {
  // Five groups, the second of which names a run that is gone: on workers
  // the groups after it are merged ahead, and their output runs must go
  // when the pass ends there.
  std::vector<std::string> left_by_jobs[2];
  const int job_counts[2] = {1, 4};
  for (int j = 0; j < 2; ++j) {
    // The second round must start from the same state as the first, or files left by one job count
    // would show up in the listing of the other.
    for (const auto &entry : std::filesystem::directory_iterator("."))
      std::filesystem::remove_all(entry.path());
    build_state_reset();
    journal_reset();
    std::vector<std::string> names = write_single_line_runs(45);
    // Run 15 belongs to the group of runs 10 to 19. It stays in the list and among the noted runs;
    // only the file is missing.
    std::filesystem::remove(names[15]);
    EXPECT_EXIT(
        {
          set_build_jobs(job_counts[j]);
          build_test::console_to_stderr();
          merge_files("log.000", "BBB", "log.001", MERGE_INTERMEDIATE, nullptr, nullptr);
        },
        ::testing::ExitedWithCode(1), ::testing::EndsWith("\n ERROR -- can't open file=0000000f.AAA in merge"))
        << "-j " << job_counts[j];
    for (const auto &entry : std::filesystem::directory_iterator("."))
      left_by_jobs[j].push_back(entry.path().filename().string());
    // A directory is listed in no particular order, so the names are sorted before the two rounds
    // are compared.
    std::sort(left_by_jobs[j].begin(), left_by_jobs[j].end());
  }
  EXPECT_EQ(left_by_jobs[1], left_by_jobs[0]);
  // Equal listings alone could hide the same mistake in both rounds, so two names are checked
  // outright: the output run of the failing group stays, and that of the group after it must be
  // gone.
  EXPECT_TRUE(std::find(left_by_jobs[1].begin(), left_by_jobs[1].end(), "00000001.BBB") !=
              left_by_jobs[1].end());
  EXPECT_TRUE(std::find(left_by_jobs[1].begin(), left_by_jobs[1].end(), "00000002.BBB") ==
              left_by_jobs[1].end());
}

struct pass_failure_case {
  const char *name;
  // A directory of that name cannot be opened as a file for writing, which forces the failure to
  // create it.
  const char *blocked;     // made a directory before the pass; nullptr: none
  const char *in_list;
  int16_t mode;
  const char *console;     // the console line that ends the pass
};

// GoogleTest finds this by argument-dependent lookup and prints the case name instead of the raw
// bytes of the struct.
[[maybe_unused]] void PrintTo(const pass_failure_case &c, std::ostream *os) { *os << c.name; }

// The cases fail at different stages: opening either list, choosing the mode, opening a run,
// creating the output run. Here log.009 and 00000009.AAA are names that no case creates, and 12 is
// neither of the two modes.
const pass_failure_case pass_failure_cases[] = {
    {"input_list_missing", nullptr, "log.009", MERGE_INTERMEDIATE,
     "\n FILE ERROR 7 -- can't open input log file=log.009"},
    {"output_list_not_created", "log.001", "log.000", MERGE_INTERMEDIATE,
     "\n FILE ERROR 8 -- can't open output log file=log.001"},
    {"bad_mode", nullptr, "log.000", 12, "\n ERROR in merge_files -- Mode not selected "},
    {"run_missing", nullptr, "gone.lst", MERGE_INTERMEDIATE,
     "\n ERROR -- can't open file=00000009.AAA in merge"},
    {"output_run_not_created", "00000000.BBB", "log.000", MERGE_INTERMEDIATE,
     "\n ERROR -- can't create run file 00000000.BBB"},
};

class merge_pass_failure : public merge_files_test,
                           public ::testing::WithParamInterface<pass_failure_case> {};

TEST_P(merge_pass_failure, ends_with_status_1) {
  const pass_failure_case &c = GetParam();
  // Both lists are written for every case and in_list picks one, so a case differs from a working
  // pass only in what its row names.
  write_file("log.000", write_run("00000000.AAA", five_lines));
  write_file("gone.lst", "* a.txt 00000000 00000000 00000100 000001 00000087 00000009.AAA\r\n");
  if (c.blocked != nullptr) std::filesystem::create_directory(c.blocked);
  EXPECT_EXIT(
      {
        build_test::console_to_stderr();
        merge_files(c.in_list, "BBB", "log.001", c.mode, nullptr, nullptr);
      },
      ::testing::ExitedWithCode(1), ::testing::EndsWith(c.console));
}

INSTANTIATE_TEST_SUITE_P(failures, merge_pass_failure, ::testing::ValuesIn(pass_failure_cases),
                         [](const auto &info) { return std::string(info.param.name); });

}  // namespace
