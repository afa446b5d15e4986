// Titles read from the text where a document starts: a file's first line,
// the text after a marker (on its line, or the next line with text), the
// marker as wordcat matches it, and a text that no longer shows the start;
// and the titles of a look-up's documents, whose texts are read for several
// documents at a time, as each document's own read gives them.
#include "finder/text_title.h"

#include "finder/doc_starts.h"
#include "finder/index_files.h"
#include "finder/cli.h"
#include "finder/lookup.h"
#include "finder/report.h"
#include "finder/report_json.h"
#include "finder_test_support.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

struct title_case {
  const char *name;
  std::string text;
  size_t start_at;  // offset of the first word or the marker
  bool after_marker;
  const char *marker;
  std::string title;
};

[[maybe_unused]] void PrintTo(const title_case &c, std::ostream *os) { *os << c.name; }

// The position a posting holds for a word at byte OFFSET: taken at the byte
// before it, in units of 16 bytes.
int64_t posting_position(size_t offset) {
  return offset == 0 ? 0 : static_cast<int64_t>((offset - 1) / 16 * 16);
}

const std::string long_line(300, 'w');

const title_case title_cases[] = {
    {"first_line_whole", "The Harbour Log\r\nThe boats came in.\r\n", 0, false, "###",
     "The Harbour Log"},
    {"first_word_after_blank_lines", "\r\n\r\n   A Tale of Two\r\nrest\r\n", 7, false, "###",
     "A Tale of Two"},
    {"first_word_late_in_its_line", std::string(40, ' ') + "word here\r\n", 40, false, "###",
     "word here"},
    {"marker_alone_on_its_line", "last line.\r\n###\r\nStorm Warning\r\nOn Wednesday\r\n", 12, true,
     "###", "Storm Warning"},
    {"marker_then_blank_lines", "x.\r\n###\r\n\r\n  \r\nLate title\r\n", 4, true, "###",
     "Late title"},
    {"text_after_the_marker", "end.\r\n### Chapter two\r\nbody\r\n", 6, true, "###",
     "Chapter two"},
    {"glued_to_the_marker", "end.\r\n###Intro text\r\n", 6, true, "###", "Intro text"},
    {"word_marker_any_case", "end. sep Part Two\r\n", 5, true, "SEP", "Part Two"},
    {"word_marker_not_inside_a_word", "xx separate sep Real\r\n", 12, true, "SEP", "Real"},
    {"marker_as_the_files_first_word", "### First Part\r\nbody\r\n", 0, false, "###",
     "First Part"},
    {"control_bytes_blanked", "Title\x01with\tcontrols\r\n", 0, false, "###",
     "Title with controls"},
    {"cut_at_the_longest", long_line + "\r\n", 0, false, "###", std::string(200, 'w')},
    {"text_ends_at_ctrl_z", "Title\x1a more\r\n", 0, false, "###", "Title"},
    {"text_changed_no_marker", "end.\r\nno marker here any more\r\n", 6, true, "###", ""},
    {"text_changed_nothing_there", "short", 40, false, "###", ""},
    {"no_marker_known", "end.\r\n###\r\nTitle\r\n", 6, true, "", ""},
};

class text_title_test : public ::testing::TestWithParam<title_case> {};

TEST_P(text_title_test, reads_the_title) {
  const title_case &c = GetParam();
  std::FILE *text = std::tmpfile();
  ASSERT_NE(text, nullptr);
  std::fwrite(c.text.data(), 1, c.text.size(), text);
  EXPECT_EQ(text_title_at(text, posting_position(c.start_at), c.after_marker, c.marker), c.title);
  std::fclose(text);
}

INSTANTIATE_TEST_SUITE_P(texts, text_title_test, ::testing::ValuesIn(title_cases),
                         [](const auto &info) { return std::string(info.param.name); });

// Two texts of many documents at every spacing the reads of a look-up's
// titles meet: next to one another, a few kilobytes apart, farther apart
// than one read reaches, the last one at the text's very end; a document
// whose text is gone, between two of a text that is there.
class look_up_titles : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("quarry_titles_" + std::to_string(static_cast<long>(getpid())));
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    const size_t gaps[] = {0, 10, 900, 3000, 9000, 17000, 40000, 70000, 5, 20000, 1};
    std::string a, b;
    for (size_t d = 0; d < std::size(gaps); ++d) {
      if (d > 0) a += "###\r\n";
      a += "Part " + std::to_string(d) + " of the first text, common words\r\n";
      for (size_t filled = 0; filled < gaps[d]; filled += 60)
        a += "filler words that hold no title and stand between the parts\r\n";
    }
    a += "###   Last part, common at the very end";
    for (int d = 0; d < 600; ++d) b += "###\r\nPart " + std::to_string(d) + " of the second, common\r\n";
    finder_test::write_bytes((dir_ / "a.txt").string(), a);
    finder_test::write_bytes((dir_ / "gone.txt").string(), "Gone away, common\r\n");
    finder_test::write_bytes((dir_ / "b.txt").string(), b);
    finder_test::write_bytes((dir_ / "texts.lst").string(), "a.txt\r\ngone.txt\r\nb.txt\r\n");
    finder_test::write_bytes((dir_ / "noise.wds").string(), "");
    std::string command = "cd '" + dir_.string() + "' && '" QUARRY_BINARY_DIR
                          "/wordcat' texts.lst '###' IDX >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::filesystem::remove(dir_ / "gone.txt");
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::filesystem::path dir_;
};

TEST_F(look_up_titles, each_document_has_the_title_its_own_read_gives) {
  index_set index;
  index_open(index, index_file_names(dir_.string(), "IDX"));
  lookup_result result = lookup_run(index, {{"COMMON", false}}, lookup_mode::all);
  ASSERT_EQ(result.documents.size(), 12u + 1u + 600u);
  std::vector<lookup_document> documents = result.documents;
  text_titles(index, dir_.string(), documents);

  std::vector<uint32_t> numbers;
  for (const lookup_document &document : result.documents) numbers.push_back(document.number);
  const std::vector<lookup_start> starts = lookup_document_starts(index, numbers);
  const std::string marker = lookup_separator_marker(index);
  for (size_t i = 0; i < documents.size(); ++i) {
    const lookup_document &stored = result.documents[i];
    std::string expected = stored.title;  // a text that cannot be read keeps it
    std::FILE *text = std::fopen((dir_ / stored.path).c_str(), "rb");
    if (text != nullptr) {
      std::string read = text_title_at(text, starts[i].position, !starts[i].first_of_file, marker);
      if (!read.empty()) expected = read;
      std::fclose(text);
    }
    EXPECT_EQ(documents[i].title, expected) << "document " << stored.number << " of " << stored.path;
  }
  EXPECT_EQ(documents.front().title, "Part 0 of the first text, common words");
  EXPECT_EQ(documents[11].title, "Last part, common at the very end");
  EXPECT_EQ(documents.back().title, "Part 599 of the second, common");
  index_close(index);
}

TEST_F(look_up_titles, a_listing_read_in_parts_is_the_listing_of_all_titles_at_once) {
  // wordfind reads the titles of a listing a part at a time; its bytes are
  // those of the listing printed once every title is read.
  index_set index;
  index_open(index, index_file_names(dir_.string(), "IDX"));
  lookup_result result = lookup_run(index, {{"COMMON", false}}, lookup_mode::all);
  text_titles(index, dir_.string(), result.documents);
  index_close(index);
  report_options options;
  options.index_dir = dir_.string();
  for (const char *form : {"", "--json"}) {
    std::FILE *expected = std::tmpfile();
    std::FILE *notes = std::tmpfile();
    if (*form == '\0') {
      report_print(expected, notes, result, options);
    } else {
      report_print_json(expected, notes, result, options, {});
    }
    std::vector<std::string> args = {"-d", dir_.string(), "IDX", "common"};
    if (*form != '\0') args.insert(args.begin(), form);
    finder_test::run_output got = finder_test::run_wordfind(args);
    EXPECT_EQ(got.status, 0) << form;
    EXPECT_EQ(got.out, finder_test::drain(expected)) << form;
    EXPECT_EQ(got.err, finder_test::drain(notes)) << form;
  }
}

}  // namespace
