// The index-file readers: alphabetic-index lines of short and long words,
// table lines with their path parts, the table base name, the title shown
// for a record, and the checks that name a missing or damaged file.
#include "finder_test_support.h"

#include <sys/stat.h>

#include <gmock/gmock.h>

namespace {

using finder_test::entry;
using finder_test::scratch_test;
using finder_test::table_line;
using finder_test::title_record;
using finder_test::write_bytes;
using ::testing::HasSubstr;

// One line for index_parse_entry. WORD, OFFSET and COUNT are looked at only where OK is true;
// rejected rows carry fillers.
struct entry_case {
  const char *name;
  std::string line;  // without CR LF
  bool ok;
  const char *word;
  int64_t offset;
  int64_t count;
};

[[maybe_unused]] void PrintTo(const entry_case &c, std::ostream *os) { *os << c.name; }

// A line is a word padded to 20 characters, then offset and count of 10 each. A word of 22
// characters pushes the numbers right, making 42 characters, so they have to be taken from the
// end. A full field leaves no blank before its neighbour, as with twenty_chars_fill_the_field and
// ten_digit_numbers. In two_lines_run_together the last 20 characters are sound numbers (756 and
// 9), so the line must be refused for what stands before them. Blanks inside a word are kept; the
// padding is not.
const entry_case entry_cases[] = {
    {"short_word", "CAT                 0         2         ", true, "CAT", 0, 2},
    {"nineteen_chars", "ABCDEFGHIJKLMNOPQRS 1234      1         ", true, "ABCDEFGHIJKLMNOPQRS",
     1234, 1},
    {"twenty_chars_fill_the_field", "ABCDEFGHIJKLMNOPQRST16        3         ", true,
     "ABCDEFGHIJKLMNOPQRST", 16, 3},
    {"long_entry_overflows", "XQXABCDEFGHIJKLMNOPQRS0         1         ", true,
     "XQXABCDEFGHIJKLMNOPQRS", 0, 1},
    {"ten_digit_numbers", "BIG                 21474836442147483647", true, "BIG", 2147483644,
     2147483647},
    {"word_with_blank_inside", "XQX# x              8         1         ", true, "XQX# x", 8, 1},
    {"two_lines_run_together", "JETTY               720       9         \r\x01KEEL                756       9         ",
     false, "", 0, 0},
    {"lone_count_line", "0         ", false, "", 0, 0},
    {"no_word", "                    0         1         ", false, "", 0, 0},
    {"offset_not_digits", "CAT                 x         1         ", false, "", 0, 0},
    {"count_missing", "CAT                 0                   ", false, "", 0, 0},
    {"digits_after_blank", "CAT                 0    5    1         ", false, "", 0, 0},
    {"cut_short", "CAT 0 1", false, "", 0, 0},
};

class entry_lines : public ::testing::TestWithParam<entry_case> {};

TEST_P(entry_lines, parse) {
  const entry_case &c = GetParam();
  index_entry e;
  // Asserted, because the fields below mean something only when the result is the expected one.
  ASSERT_EQ(index_parse_entry(c.line, e), c.ok);
  if (!c.ok) return;
  EXPECT_EQ(e.word, c.word);
  EXPECT_EQ(e.offset, c.offset);
  EXPECT_EQ(e.count, c.count);
}

INSTANTIATE_TEST_SUITE_P(alp, entry_lines, ::testing::ValuesIn(entry_cases),
                         [](const auto &info) { return std::string(info.param.name); });

// LINE must end in CR LF, as table_line leaves it: the last two characters are dropped without
// being looked at.
std::string without_line_end(std::string line) { return line.substr(0, line.size() - 2); }

// One line for index_parse_table_line, with the path expected after drive, directory and name are
// joined.
struct table_case {
  const char *name;
  std::string line;  // without CR LF
  bool ok;
  int64_t first;
  const char *path;
  const char *description;
};

[[maybe_unused]] void PrintTo(const table_case &c, std::ostream *os) { *os << c.name; }

// DEFAULT as drive or directory adds nothing to the path; other values are put in front as they
// stand. The name of 74 characters overflows its field of 50 and shifts the rest, so the parts are
// told apart by blanks, not by columns. Only the final ENDLINE closes the line: one before it is
// the description. A second word in the description's place makes the line unreadable.
const table_case table_cases[] = {
    {"plain_name", without_line_end(table_line(1, "A.TXT")), true, 1, "A.TXT", ""},
    {"drive_directory_description",
     without_line_end(table_line(3, "A.TXT", "C:", "\\TEXTS\\", "Chapter_one")), true, 3,
     "C:\\TEXTS\\A.TXT", "Chapter_one"},
    {"directory_only", without_line_end(table_line(12, "A.TXT", "DEFAULT", "\\X\\")), true, 12,
     "\\X\\A.TXT", ""},
    {"drive_only", without_line_end(table_line(7, "A.TXT", "C:")), true, 7, "C:A.TXT", ""},
    {"unix_path_stays_whole", without_line_end(table_line(2, "/srv/texts/b.txt")), true, 2,
     "/srv/texts/b.txt", ""},
    {"name_longer_than_its_field",
     without_line_end(table_line(9, std::string(70, 'n') + ".txt", "DEFAULT", "DEFAULT", "d")),
     true, 9, "nnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnn.txt", "d"},
    {"description_ENDLINE", without_line_end(table_line(4, "a", "DEFAULT", "DEFAULT", "ENDLINE")),
     true, 4, "a", "ENDLINE"},
    {"no_ENDLINE", "0000001 A.TXT DEFAULT DEFAULT", false, 0, "", ""},
    {"extra_words", "0000001 A.TXT DEFAULT DEFAULT one two ENDLINE", false, 0, "", ""},
    {"number_not_digits", "00000x1 A.TXT DEFAULT DEFAULT ENDLINE", false, 0, "", ""},
    {"empty", "", false, 0, "", ""},
};

class table_lines : public ::testing::TestWithParam<table_case> {};

TEST_P(table_lines, parse) {
  const table_case &c = GetParam();
  index_table_record r;
  ASSERT_EQ(index_parse_table_line(c.line, r), c.ok);
  if (!c.ok) return;
  EXPECT_EQ(r.first_document, c.first);
  EXPECT_EQ(r.path, c.path);
  EXPECT_EQ(r.description, c.description);
}

INSTANTIATE_TEST_SUITE_P(tbl, table_lines, ::testing::ValuesIn(table_cases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(index_names, in_a_folder) {
  // With no folder the names get no slash in front, which would make them point to the root.
  index_names here = index_file_names("", "A.B");
  EXPECT_EQ(here.alp, "A.B.ALP");
  EXPECT_EQ(here.bin, "A.B.BIN");
  EXPECT_EQ(here.tib, "A.B.TIB");
  EXPECT_EQ(here.tbl, "A.tbl");
  index_names there = index_file_names("/srv/idx", "books");
  EXPECT_EQ(there.alp, "/srv/idx/books.ALP");
  EXPECT_EQ(there.tbl, "/srv/idx/books.tbl");
  // A folder that already ends in a slash does not get a second one.
  EXPECT_EQ(index_file_names("/srv/idx/", "b").tib, "/srv/idx/b.TIB");
}

struct title_case {
  const char *name;
  std::string record;
  std::string title;
};

[[maybe_unused]] void PrintTo(const title_case &c, std::ostream *os) { *os << c.name; }

// The line "Annual report." and its line end take 16 bytes, so the first marker is at 16 to 18 and
// "Second part" starts at 21. The second marker is at 34 to 36 and "Third" starts at 39. The
// records cut at 18 and 36 below therefore begin with the last '#' of a marker.
const std::string annual = "Annual report.\r\n###\r\nSecond part\r\n###\r\nThird";

// A stretch without a letter is passed over when a better one follows, but is shown if there is
// nothing else: "#" is skipped before "Second part" and kept in only_punctuation. Stars are
// dropped as fill at the end of the text and kept inside it. Of the 120 w's 94 are left, because
// title_record writes the record's fixed tail over what follows them.
const title_case title_cases[] = {
    {"after_first_word", title_record("The cat sat.\r\n", 3), "cat sat."},
    {"marker_tail_skipped", title_record(annual, 18), "Second part"},
    {"fill_dropped_at_text_end", title_record(annual, 36), "Third"},
    {"past_the_end_is_empty", title_record("abc", 10), ""},
    {"only_punctuation", title_record("#\r\n--- ...\r\n", 0), "#"},
    {"long_line_kept_whole", title_record(std::string(120, 'w'), 0), std::string(94, 'w')},
    {"control_and_high_bytes_end_a_stretch", title_record("\x01\xe9t\xe9 ok\r\n", 0), "t"},
    {"real_star_inside_kept", title_record("a*b c\r\n", 0), "a*b c"},
};

class title_texts : public ::testing::TestWithParam<title_case> {};

TEST_P(title_texts, shown) { EXPECT_EQ(index_title_text(GetParam().record), GetParam().title); }

INSTANTIATE_TEST_SUITE_P(tib, title_texts, ::testing::ValuesIn(title_cases),
                         [](const auto &info) { return std::string(info.param.name); });

// Opening: each of the four files missing, and each cheap check failing,
// gives a message naming the file.
class open_checks : public scratch_test {
 protected:
  // Starts each test from a small sound index: two entries with one posting each, so 84 bytes of
  // alphabetic index and 8 of postings. Tests then spoil one thing at a time.
  void SetUp() override {
    scratch_test::SetUp();
    write_index("IDX", {{"CAT", {0x00010000}}, {"DSS00001", {0x00010000}}},
                {title_record("The cat\r\n", 3)}, table_line(1, "a.txt"));
  }
  // Opens the index and hands back the message of the index_error, or an empty string when the
  // index opened and was closed again.
  std::string open_error() {
    index_set index;
    try {
      index_open(index, index_file_names(dir_, "IDX"));
    } catch (const index_error &e) {
      return e.what();
    }
    index_close(index);
    return "";
  }
};

TEST_F(open_checks, sound_index_opens) { EXPECT_EQ(open_error(), ""); }

TEST_F(open_checks, missing_file_named) {
  for (const char *name : {"IDX.ALP", "IDX.BIN", "IDX.TIB", "IDX.tbl"}) {
    std::string kept = finder_test::read_bytes(path(name));
    std::filesystem::remove(path(name));
    EXPECT_EQ(open_error(), path(name) + ": cannot open index file: No such file or directory");
    // Put back before the next round, so that exactly one file is missing each time.
    write_bytes(path(name), kept);
  }
}

// One way to spoil the sound index: FILE is overwritten with BYTES, and the error must contain
// MESSAGE. NAMED is set where the check finds the fault in one file by comparing it with another.
struct damage_case {
  const char *name;
  const char *file;  // written with BYTES
  std::string bytes;
  const char *message;
  const char *named = nullptr;  // the file the message names, when not FILE
};

[[maybe_unused]] void PrintTo(const damage_case &c, std::ostream *os) { *os << c.name; }

// The sound binary index is 8 bytes long. The 5 bytes of bin_odd_length fail on length alone,
// since a posting takes 4; the 4 and 12 bytes of the last two rows are whole postings and get as
// far as the comparison with the last entry, which is why their message names IDX.ALP.
const damage_case damage_cases[] = {
    {"alp_empty", "IDX.ALP", "", "the file is empty"},
    {"alp_cut_mid_line", "IDX.ALP", "CAT                 0         ", "last line is unfinished"},
    {"alp_garbage", "IDX.ALP", "hello\r\n", "no entry can be read at byte 0"},
    {"bin_odd_length", "IDX.BIN", "abcde", "not a whole number of postings"},
    {"tib_odd_length", "IDX.TIB", std::string(150, '*'), "not a whole number of records"},
    {"alp_lf_line_ends", "IDX.ALP",
     "CAT                 0         1         \nDSS00001            4         1         \n",
     "its lines end in LF alone, not in CR LF"},
    {"tbl_lf_line_ends", "IDX.tbl", table_line(1, "a.txt").substr(0, table_line(1, "a.txt").size() - 2) + "\n",
     "its lines end in LF alone, not in CR LF"},
    {"tbl_cut_mid_line", "IDX.tbl", table_line(1, "a.txt").substr(0, 100),
     "the last line is unfinished"},
    {"tbl_empty_beside_words", "IDX.tbl", "", "it is empty, but"},
    // The last entry, DSS00001, has its one posting at bytes 4-7.
    {"bin_short_of_the_last_entry", "IDX.BIN", std::string(4, '\1'),
     "the postings of its last entry, DSS00001, end at byte 8, but", "IDX.ALP"},
    {"bin_past_the_last_entry", "IDX.BIN", std::string(12, '\1'),
     "holds 12 bytes", "IDX.ALP"},
};

// Takes the fixture from open_checks and only the parameter from WithParamInterface; TestWithParam
// would bring in a second Test base class.
class open_damage : public open_checks, public ::testing::WithParamInterface<damage_case> {};

TEST_P(open_damage, names_file) {
  const damage_case &c = GetParam();
  write_bytes(path(c.file), c.bytes);
  std::string message = open_error();
  // Path and ": damaged" are matched as one piece, so a message that blames the wrong file fails
  // even if its wording is right.
  EXPECT_THAT(message, HasSubstr(path(c.named != nullptr ? c.named : c.file) + ": damaged"));
  EXPECT_THAT(message, HasSubstr(c.message));
}

INSTANTIATE_TEST_SUITE_P(files, open_damage, ::testing::ValuesIn(damage_cases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(open_checks, only_regular_files_are_opened) {
  // A FIFO would block the open until a writer came; none comes here.
  for (const char *name : {"IDX.ALP", "IDX.BIN", "IDX.TIB", "IDX.tbl"}) {
    std::string kept = finder_test::read_bytes(path(name));
    std::filesystem::remove(path(name));
    ASSERT_EQ(mkfifo(path(name).c_str(), 0644), 0);
    EXPECT_EQ(open_error(), path(name) + ": cannot open index file: not a regular file");
    std::filesystem::remove(path(name));
    // A folder has to be refused with the same message as the FIFO, although a folder can be
    // opened for reading on many systems.
    std::filesystem::create_directory(path(name));
    EXPECT_EQ(open_error(), path(name) + ": cannot open index file: not a regular file");
    std::filesystem::remove(path(name));
    write_bytes(path(name), kept);
  }
  // Shows that the files put back in the loop are sound again, so each refusal came from the
  // replaced file alone.
  EXPECT_EQ(open_error(), "");
}

TEST_F(open_checks, lf_line_end_inside_is_damage_where_it_is_read) {
  // A third entry is needed so that one line, DOG's, is neither the first nor the last.
  write_index("IDX", {{"CAT", {0x00010000}}, {"DOG", {0x00010001}}, {"DSS00001", {0x00010000}}},
              {title_record("The cat\r\n", 3)}, table_line(1, "a.txt"));
  std::string alp = finder_test::read_bytes(path("IDX.ALP"));
  // The match begins at the CR, so erasing one character leaves the LF and shortens the file from
  // 126 to 125 bytes.
  alp.erase(alp.find("\r\nDSS"), 1);  // DOG's line ends in LF alone
  write_bytes(path("IDX.ALP"), alp);
  index_set index;
  index_open(index, index_file_names(dir_, "IDX"));  // the first and last lines are sound
  // The search for DOG has to read the broken line, and must report it as damage rather than say
  // that the word is absent.
  EXPECT_THROW(index_find(index, "DOG"), index_error);
  index_close(index);
}

TEST_F(open_checks, index_without_words_finds_nothing) {
  // For no entries layout_index writes a single count line, which index_parse_entry would refuse;
  // opening has to recognise it as an index without words.
  write_index("IDX", {}, {}, "");
  index_set index;
  index_open(index, index_file_names(dir_, "IDX"));
  EXPECT_TRUE(index.no_words);
  // Not found is reported as the end of the file, not as an error.
  EXPECT_EQ(index_find(index, "CAT"), index.alp.size);
  index_table_place place;
  EXPECT_FALSE(index_table_find(index, 1, place));
  index_close(index);
  // Its binary index is empty.
  write_bytes(path("IDX.BIN"), std::string(4, '\1'));
  // Four bytes are one whole posting, so the length check passes; the file is refused because no
  // word owns that posting.
  EXPECT_THAT(open_error(),
              HasSubstr(path("IDX.BIN") + ": damaged binary index: it holds 4 bytes, but"));
}

TEST_F(open_checks, postings_read_in_blocks_and_checked) {
  // More postings than two blocks hold; one of document 0 in the second.
  std::vector<uint32_t> postings(2 * INDEX_POSTING_BLOCK + 5);
  // All in document 1, at positions 0 to 6 over and over, so a block read twice or skipped would
  // show in the comparison.
  for (size_t i = 0; i < postings.size(); i++) postings[i] = 0x00010000u + static_cast<uint32_t>(i % 7);
  write_index("IDX", {{"CAT", postings}}, {title_record("The cat\r\n", 3)}, table_line(1, "a.txt"));
  index_set index;
  index_open(index, index_file_names(dir_, "IDX"));
  // Made by hand instead of being looked up, so the test depends on index_postings alone.
  index_entry e{"CAT", 0, static_cast<int64_t>(postings.size())};
  EXPECT_EQ(index_postings(index, e), postings);
  index_close(index);

  // The largest posting that still names document 0; 0x00010000 is the first of document 1. It
  // sits at index 3 of the second block, and the message counts from 1, hence the + 4 below.
  postings[INDEX_POSTING_BLOCK + 3] = 0x0000ffff;
  write_index("IDX", {{"CAT", postings}}, {title_record("The cat\r\n", 3)}, table_line(1, "a.txt"));
  index_open(index, index_file_names(dir_, "IDX"));
  try {
    index_postings(index, e);
    // Does not end the test, so the index is still closed below.
    ADD_FAILURE() << "a posting of document 0 was accepted";
  } catch (const index_error &error) {
    EXPECT_EQ(std::string(error.what()),
              path("IDX.BIN") + ": damaged binary index: posting " +
                  std::to_string(INDEX_POSTING_BLOCK + 4) + " of CAT names document 0 (documents count from 1)");
  }
  index_close(index);
}

TEST_F(open_checks, postings_beyond_binary_index) {
  index_set index;
  index_open(index, index_file_names(dir_, "IDX"));
  index_entry e{"CAT", 4, 2};  // the file holds two postings: bytes 4..11 are past its end
  // The inner handler checks the message and throws again, so that EXPECT_THROW can check that
  // there was an exception at all.
  EXPECT_THROW(
      {
        try {
          index_postings(index, e);
        } catch (const index_error &error) {
          EXPECT_THAT(error.what(), HasSubstr(path("IDX.BIN") + ": damaged binary index"));
          throw;
        }
      },
      index_error);
  // One posting from byte 2 ends at byte 6, inside the 8 bytes of the file, so only the check of
  // the boundary can refuse it.
  e = {"CAT", 2, 1};  // not on a posting boundary
  EXPECT_THROW(index_postings(index, e), index_error);
  // Ends at byte 8, exactly the end of the file: the last posting must still be readable.
  e = {"CAT", 4, 1};
  EXPECT_EQ(index_postings(index, e), std::vector<uint32_t>{0x00010000});
  index_close(index);
}

TEST_F(open_checks, title_record_bounds_and_tail) {
  std::string bad = title_record("The cat\r\n", 3);
  // The tail starts at byte 94, so byte 97 is its fourth, the '*'.
  bad[97] = 'x';
  write_bytes(path("IDX.TIB"), title_record("Dog\r\n", 0) + bad);
  index_set index;
  // Opening succeeds because the length is right; a record's tail is checked only when that record
  // is read.
  index_open(index, index_file_names(dir_, "IDX"));
  std::string bytes;
  index_title_record(index, 0, bytes);
  EXPECT_EQ(index_title_text(bytes), "Dog");
  try {
    index_title_record(index, 1, bytes);
    ADD_FAILURE() << "a wrong record tail was accepted";
  } catch (const index_error &e) {
    EXPECT_THAT(e.what(), HasSubstr(path("IDX.TIB") + ": damaged title file: record 2"));
  }
  try {
    // Records are asked for from 0 and named from 1, so index 2 is "record 3" in the message.
    index_title_record(index, 2, bytes);
    ADD_FAILURE() << "a record past the end was read";
  } catch (const index_error &e) {
    EXPECT_THAT(e.what(), HasSubstr("has no record 3 (it holds 2)"));
  }
  index_close(index);
}

TEST_F(open_checks, table_search_finds_the_file_of_each_document) {
  write_bytes(path("IDX.tbl"),
              table_line(1, "a.txt") + table_line(4, "b.txt") + table_line(5, "c.txt"));
  index_set index;
  index_open(index, index_file_names(dir_, "IDX"));
  // PATH and NEXT are not compared where FOUND is false. NEXT is the first document of the
  // following file, or INT64_MAX for the last.
  struct want {
    int64_t document;
    bool found;
    const char *path;
    int64_t next;
  };
  // The first documents are 1, 4 and 5, so document 3 still belongs to a.txt and 4 starts b.txt.
  // Nothing comes before document 1, so 0 is not found; the last file has no upper end, so 900
  // falls to c.txt.
  const want wants[] = {{0, false, "", 0},       {1, true, "a.txt", 4},
                        {3, true, "a.txt", 4},   {4, true, "b.txt", 5},
                        {5, true, "c.txt", INT64_MAX}, {900, true, "c.txt", INT64_MAX}};
  for (const want &w : wants) {
    index_table_place place;
    ASSERT_EQ(index_table_find(index, w.document, place), w.found) << w.document;
    if (!w.found) continue;
    EXPECT_EQ(place.record.path, w.path) << w.document;
    EXPECT_EQ(place.next_first, w.next) << w.document;
  }
  // Walking on from the first record.
  index_table_place place;
  // Here the place is given as a byte offset into the table, not as a document number, and
  // next_offset leads to the line after it.
  index_table_at(index, 0, place);
  EXPECT_EQ(place.record.path, "a.txt");
  index_table_at(index, place.next_offset, place);
  EXPECT_EQ(place.record.path, "b.txt");
  EXPECT_EQ(place.next_first, 5);
  index_close(index);
}

}  // namespace
