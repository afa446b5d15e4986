// Indexing pass: path parts, base names, newline stripping, source-list
// words, line counts, the table and section records, the end rules of the
// source list, and the files that stop the pass.
#include "build_test_support.h"

#include "indexer/indexing_pass.h"

#include <cstring>
#include <filesystem>

namespace {

using build_test::captured_console;
using build_test::capture_console;
using ::testing::HasSubstr;
using ::testing::Not;

// The parts are what split_path must give for the path.
struct path_case {
  const char *name;
  std::string path;
  std::string drive, directory, file_name;
};

[[maybe_unused]] void PrintTo(const path_case &c, std::ostream *os) { *os << c.name; }

// Longer than the fields of the table record, so a cut to field width would show.
const std::string long_part(300, 'p');

// The drive runs through the first colon and the directory through the last backslash, both
// included; the rest is the name. A missing drive or directory becomes "DEFAULT", but a missing
// name stays empty. "A:B:C" gives "A:" and leaves "B:C", whose colon is ordinary.
const path_case path_cases[] = {
    {"full", "C:\\TEXTS\\A.TXT", "C:", "\\TEXTS\\", "A.TXT"},
    {"bare", "A.TXT", "DEFAULT", "DEFAULT", "A.TXT"},
    {"root_directory", "\\X\\A.TXT", "DEFAULT", "\\X\\", "A.TXT"},
    {"drive_only", "C:A.TXT", "C:", "DEFAULT", "A.TXT"},
    {"first_colon_ends_drive", "A:B:C", "A:", "DEFAULT", "B:C"},
    {"last_backslash_ends_directory", "D:\\a\\b\\c.txt", "D:", "\\a\\b\\", "c.txt"},
    {"forward_slash_is_ordinary", "texts/a.txt", "DEFAULT", "DEFAULT", "texts/a.txt"},
    {"directory_only", "C:\\DIR\\", "C:", "\\DIR\\", ""},
    {"line_end_cut_from_name", "a.txt\r\n", "DEFAULT", "DEFAULT", "a.txt"},
    {"long_parts_whole", long_part + ":\\" + long_part + "\\" + long_part, long_part + ":",
     "\\" + long_part + "\\", long_part},
};

class path_split : public ::testing::TestWithParam<path_case> {};

TEST_P(path_split, gives_drive_directory_and_name) {
  const path_case &c = GetParam();
  // Old values show that each output is replaced, also when its part is missing from the path.
  std::string drive = "stale", directory = "stale", name = "stale";
  split_path(c.path.c_str(), drive, directory, name);
  EXPECT_EQ(drive, c.drive);
  EXPECT_EQ(directory, c.directory);
  EXPECT_EQ(name, c.file_name);
}

INSTANTIATE_TEST_SUITE_P(paths, path_split, ::testing::ValuesIn(path_cases),
                         [](const auto &info) { return std::string(info.param.name); });

// Both cuts are made in turn: "a\nb\rc" becomes "a\nb" at the carriage return, then "a" at the
// line feed.
TEST(newline, cut_at_first_cr_then_first_lf) {
  const std::pair<const char *, const char *> cases[] = {
      {"abc\r\n", "abc"}, {"abc\n", "abc"}, {"abc", "abc"}, {"a\nb\rc", "a"},
      {"\r", ""},         {"ab\rcd\n", "ab"},
  };
  for (const auto &[text, cut] : cases) {
    // The char array and std::string overloads must agree, so each text goes through both. The
    // array has to hold the longest text and its closing zero.
    char field[16];
    std::strcpy(field, text);
    strip_newline(field);
    EXPECT_STREQ(field, cut) << text;
    std::string whole(text);
    strip_newline(whole);
    EXPECT_EQ(whole, cut) << text;
  }
}

// Words after the second are dropped and a missing description is empty. The byte 0x1a counts as a
// word at this stage; that it ends the list is a rule of the pass, tested with list_cases.
TEST(source_list_line, first_two_words_by_any_white_space) {
  struct {
    const char *line;
    bool has_word;
    const char *path, *description;
  } cases[] = {
      {"C:\\TEXTS\\A.TXT Chapter_one\r\n", true, "C:\\TEXTS\\A.TXT", "Chapter_one"},
      {"A.TXT\r\n", true, "A.TXT", ""},
      {"  a.txt\tfirst\vsecond third\n", true, "a.txt", "first"},
      {"a.txt", true, "a.txt", ""},
      {"\x1a", true, "\x1a", ""},
      {"", false, "", ""},
      {" \t \r\n", false, "", ""},
  };
  for (const auto &c : cases) {
    // A line without words must empty both strings too, or the entry before it could be taken
    // twice.
    std::string path = "stale", description = "stale";
    EXPECT_EQ(source_list_words(c.line, path, description), c.has_word) << c.line;
    EXPECT_EQ(path, c.path) << c.line;
    EXPECT_EQ(description, c.description) << c.line;
  }
}

using indexing_pass_test = build_test::work_dir;

// A last line without a line end counts, but a final line end does not begin another line. The
// 20000-character lines would be counted more than once if each block read were taken for a line.
TEST_F(indexing_pass_test, counts_whole_lines_of_any_length) {
  const std::string long_line(20000, 'x');  // longer than the count's read block
  const std::pair<std::string, int32_t> cases[] = {
      {"", 0},
      {"a", 1},
      {"a\r\n", 1},
      {"a\r\nb\r\n", 2},
      {"a\nb", 2},
      {"\n\n\n", 3},
      {std::string(500, 'y') + "\r\n", 1},
      {long_line + "\r\n" + long_line + "\r\n" + long_line, 3},
  };
  for (const auto &[bytes, lines] : cases) {
    write_file("runs.lst", bytes);
    EXPECT_EQ(count_file_lines("runs.lst"), lines) << bytes.substr(0, 20);
  }
  EXPECT_THAT(read_file(JOURNAL_NAME), HasSubstr("  runs.lst  rb  testfile  runs.lst   files open=1"));
  // Each of the counts above must have closed its file again.
  EXPECT_EQ(journal_open_count(), 0);
}

TEST_F(indexing_pass_test, count_of_a_missing_file_ends_the_build) {
  EXPECT_EXIT(
      {
        build_test::console_to_stderr();
        count_file_lines("log.007");
      },
      ::testing::ExitedWithCode(1), ::testing::StrEq("\n can't open file log.007 for count_file_lines"));
}

// Pads but never cuts, so an expected record grows with an overlong value just as the written one
// does.
std::string padded(const std::string &text, size_t width) {
  return text.size() >= width ? text : text + std::string(width - text.size(), ' ');
}

// The fields are 50, 12, 50 and 100 wide after a seven-digit number; with the blanks, ENDLINE and
// the line end a record has 235 bytes if nothing overflows.
std::string table_record(const char *number, const std::string &name, const std::string &drive,
                         const std::string &directory, const std::string &description) {
  return std::string(number) + " " + padded(name, 50) + "  " + padded(drive, 12) + "  " +
         padded(directory, 50) + " " + padded(description, 100) + " ENDLINE\r\n";
}

// 7 + 2 + 40 + 2 bytes, 51 in all, if the name fits its field.
std::string section_record(const char *number, const std::string &name) {
  return std::string(number) + "  " + padded(name, 40) + "\r\n";
}

TEST_F(indexing_pass_test, table_and_section_records) {
  // Paths are used as listed: on this system the first is one file name.
  write_file("C:\\TEXTS\\A.TXT", "alpha beta\r\n");
  write_file("B.TXT", "gamma delta\r\n");
  write_file("list", "C:\\TEXTS\\A.TXT Chapter_one\r\nB.TXT\r\n");
  // This marker occurs in neither text, so each file is one document.
  std::strcpy(g_build.marker, "XXXXXXX");
  capture_console();
  process_file_list("list", "log.000", "DEFAULT_DIR", "AAA", "MY_INDEX1");
  std::string console = captured_console();

  std::string table = read_file("MY_INDEX.tbl");
  EXPECT_EQ(table, table_record("0000001", "A.TXT", "C:", "\\TEXTS\\", "Chapter_one") +
                       table_record("0000002", "B.TXT", "DEFAULT", "DEFAULT", ""));
  EXPECT_EQ(table.size(), 2u * 235u);
  EXPECT_EQ(read_file("MY_INDEX.sec"),
            section_record("0000001", "A.TXT") + section_record("0000002", "B.TXT"));
  EXPECT_EQ(section_record("0000001", "A.TXT").size(), 51u);
  // All files are tested before the total is shown, so a list with a bad entry fails before any
  // indexing.
  EXPECT_THAT(console, HasSubstr("\nTesting file number: 1\nTesting file number: 2"
                                 "\n2 file(s) to be indexed    "));
  EXPECT_EQ(g_build.document_number, 2);
  // The run list gets one line for each of these two small files.
  EXPECT_EQ(count_file_lines("log.000"), 2);
  EXPECT_EQ(journal_open_count(), 0);
}

// Two markers split one.txt into documents 1 to 3, so two.txt begins at 4. The number in a record
// is that of the file's first document, not the file's place in the list.
TEST_F(indexing_pass_test, numbers_follow_the_documents_of_earlier_files) {
  write_file("one.txt", "first ### second ### third\r\n");
  write_file("two.txt", "fourth\r\n");
  write_file("list", "one.txt\r\ntwo.txt\r\n");
  std::strcpy(g_build.marker, "###");
  capture_console();
  process_file_list("list", "log.000", "DEFAULT_DIR", "AAA", "IDX");
  captured_console();
  std::string sections = read_file("IDX.sec");
  EXPECT_EQ(sections, section_record("0000001", "one.txt") + section_record("0000004", "two.txt"));
  EXPECT_EQ(g_build.document_number, 4);
}

// The 200-character name is wider than its field in both records, and the 300-character
// description wider than its 100. The run list must carry the full name as well.
TEST_F(indexing_pass_test, long_paths_and_descriptions_are_written_whole) {
  const std::string name(200, 'n');
  const std::string description(300, 'd');
  write_file(name, "some words here\r\n");
  write_file("list", name + " " + description + "\r\n");
  capture_console();
  process_file_list("list", "log.000", "DEFAULT_DIR", "AAA", "IDX");
  captured_console();
  EXPECT_EQ(read_file("IDX.tbl"), table_record("0000001", name, "DEFAULT", "DEFAULT", description));
  EXPECT_EQ(read_file("IDX.sec"), section_record("0000001", name));
  EXPECT_THAT(read_file("log.000"), ::testing::StartsWith("* " + name + " 00000000 "));
}

struct list_case {
  const char *name;
  std::string list;
  int files;  // files tested, recorded and indexed
};

[[maybe_unused]] void PrintTo(const list_case &c, std::ostream *os) { *os << c.name; }

// Lines without words are skipped wherever they stand, although they may begin with a tab or a
// carriage return. A line whose first word begins with a control byte or a byte above 126 ends the
// list. The missing.txt after such a byte would stop the build if it were reached, so these rows
// also show that nothing further is read.
const list_case list_cases[] = {
    {"empty", "", 0},
    {"last_line_without_line_end", "a.txt\r\nb.txt", 2},
    {"lf_line_ends", "a.txt\nb.txt\n", 2},
    {"lines_without_words_skipped", "\r\n   \r\na.txt\r\n\t\r\n\r\nb.txt\r\n  \r\n", 2},
    {"end_of_file_byte_ends_list", "a.txt\r\n\x1a\r\nmissing.txt\r\n", 1},
    {"control_byte_ends_list", "a.txt\r\n\x01x\r\nmissing.txt\r\n", 1},
    {"byte_above_126_ends_list", "a.txt\r\n\xe9missing.txt\r\n", 1},
    {"first_line_ends_list", "\x1a", 0},
};

class source_list_end : public indexing_pass_test,
                        public ::testing::WithParamInterface<list_case> {};

// The console count comes from the loop that tests the files, the records from the loop that
// indexes them. Each text is a single word without a marker, so files, records, runs and documents
// must all give the same number.
TEST_P(source_list_end, both_loops_take_the_same_entries) {
  const list_case &c = GetParam();
  write_file("a.txt", "alpha\r\n");
  write_file("b.txt", "bravo\r\n");
  write_file("list", c.list);
  capture_console();
  process_file_list("list", "log.000", "DEFAULT_DIR", "AAA", "IDX");
  std::string console = captured_console();
  std::string count = "\n" + std::to_string(c.files) + " file(s) to be indexed    ";
  EXPECT_THAT(console, HasSubstr(count));
  EXPECT_EQ(count_file_lines("IDX.tbl"), c.files);
  EXPECT_EQ(count_file_lines("IDX.sec"), c.files);
  EXPECT_EQ(count_file_lines("log.000"), c.files);
  EXPECT_EQ(g_build.document_number, c.files);
  // Searching backwards from position 0 can match only at the start, so the log must begin with
  // report 23, even for an empty list.
  EXPECT_EQ(read_file(ERROR_LOG_NAME).rfind("\n23", 0), 0u);
}

INSTANTIATE_TEST_SUITE_P(lists, source_list_end, ::testing::ValuesIn(list_cases),
                         [](const auto &info) { return std::string(info.param.name); });

// The good a.txt comes first in the list, yet it gets no record either: testing covers the whole
// list before indexing begins.
TEST_F(indexing_pass_test, unopenable_listed_file_stops_before_any_record) {
  write_file("a.txt", "alpha\r\n");
  // On Linux a directory can be opened for reading although it cannot be read, so it is a case
  // apart from a missing file.
  std::filesystem::create_directory("folder");
  const std::pair<const char *, const char *> cases[] = {{"missing.txt", "missing.txt"},
                                                         {"folder", "folder"}};
  for (const auto &[listed, shown] : cases) {
    write_file("list", std::string("a.txt\r\n") + listed + " description\r\n");
    EXPECT_EXIT(
        {
          build_test::console_to_stderr();
          process_file_list("list", "log.000", "DEFAULT_DIR", "AAA", "IDX");
        },
        ::testing::ExitedWithCode(1),
        HasSubstr(std::string("\nTesting file number: 1\ncan't open textfile  ") + shown + "  "));
    // read_file also gives an empty string for a file that does not exist, so these three lines
    // check for absent records, not for empty files.
    EXPECT_EQ(read_file("IDX.tbl"), "");
    EXPECT_EQ(read_file("IDX.sec"), "");
    EXPECT_EQ(read_file("log.000"), "");
    // The second round expects its own report alone, so a run does not add to the error log an
    // earlier one left.
    EXPECT_EQ(read_file(ERROR_LOG_NAME),
              std::string("\n5" "  " "can't open textfile " "  ") + shown + "  " " " " " "100");
    // An open that failed is not entered in the journal.
    EXPECT_THAT(read_file(JOURNAL_NAME), Not(HasSubstr(std::string("  ") + listed + "  rb")));
  }
}

TEST_F(indexing_pass_test, listed_file_past_the_last_document_number_is_refused_before_its_records) {
  write_file("a.txt", "alpha\r\n");
  write_file("list", "a.txt\r\n");
  // The child starts with this value, so the next document would be 65536. A posting keeps 16 bits
  // of the number, which would turn it into 0.
  g_build.document_number = INDEX_MAX_DOCUMENTS;
  EXPECT_EXIT(
      {
        build_test::console_to_stderr();
        process_file_list("list", "log.000", "DEFAULT_DIR", "AAA", "IDX");
      },
      ::testing::ExitedWithCode(1), HasSubstr("more than 65535 documents"));
  EXPECT_EQ(read_file("IDX.tbl"), "");
  EXPECT_EQ(read_file("IDX.sec"), "");
}

// The index writer's tests have a struct of the same name; the unnamed namespaces keep the two
// apart.
struct open_failure_case {
  const char *name;
  const char *blocked;  // made a directory so that it cannot be created
  const char *list;     // the source list given
  const char *record;
};

[[maybe_unused]] void PrintTo(const open_failure_case &c, std::ostream *os) { *os << c.name; }

// The first three rows block an output file. The last names a source list that is not there, and
// its "unused" directory only lets the test body create one in every row.
const open_failure_case open_failure_cases[] = {
    {"table", "IDX.tbl", "list",
     "\n1" "  " "can't open TBL file " "  " "IDX.tbl" "  " " " " " "100"},
    {"section", "IDX.sec", "list",
     "\n2" "  " "can't open SEC file " "  " "IDX.sec" "  " " " " " "100"},
    {"run_list", "log.000", "list",
     "\n3" "  " "can't open LOGFILE file " "  " "log.000" "  " " " " " "100"},
    {"source_list", "unused", "missing",
     "\n4" "  " "can't open list_of_files_file " "  " "missing" "  " " " " " "100"},
};

class pass_open_failure : public indexing_pass_test,
                          public ::testing::WithParamInterface<open_failure_case> {};

TEST_P(pass_open_failure, reported_with_status_1) {
  const open_failure_case &c = GetParam();
  std::filesystem::create_directory(c.blocked);
  // An empty list is readable and has no entries, so in the first three rows only the blocked file
  // can stop the run.
  write_file("list", "");
  // Any console text is accepted here; the error log below is what is compared, and it must hold
  // this one report and nothing else.
  EXPECT_EXIT(
      {
        build_test::console_to_stderr();
        process_file_list(c.list, "log.000", "DEFAULT_DIR", "AAA", "IDX");
      },
      ::testing::ExitedWithCode(1), ::testing::_);
  EXPECT_EQ(read_file(ERROR_LOG_NAME), c.record);
}

INSTANTIATE_TEST_SUITE_P(opens, pass_open_failure, ::testing::ValuesIn(open_failure_cases),
                         [](const auto &info) { return std::string(info.param.name); });

}  // namespace
