// The query field cut as wordfind cuts its arguments: for each field, the
// documents, hits and notes of quarry's look-up are those of wordfind over
// the field's words, and those expected. The last word, while it is being
// typed, is a prefix only when it ends in a word character: a stray mark or
// a quote after a word never stands for every word. The word DOCSTRT is
// found by its beginning and marked whole. Words path:GLOB keep the
// documents of the files --path GLOB keeps.
#include "quarry_fixture.h"

#include "finder/cli.h"
#include "finder/query.h"

#include <algorithm>
#include <sstream>

namespace {

const std::vector<std::pair<std::string, std::string>> TEXTS = {
    {"zlib.txt", "zlib compresses data\nfree software for all\n"},  // document 1
    {"other.txt", "free beer and software\nzlibs here\n"},          // document 2
    {"third.txt", "the software of note\n"},                        // document 3
};

using found = std::vector<std::pair<uint32_t, uint32_t>>;  // document, hits

struct field_case {
  const char *name;
  const char *field;
  bool typing;  // the cursor stands right after the last word
  found documents;
  std::vector<std::string> notes;  // DIR/ stands for the index folder
};

[[maybe_unused]] void PrintTo(const field_case &c, std::ostream *os) { *os << c.name; }

const std::string left_out = " is left out: wordcat takes no word out of it";
const std::string too_short =
    " is left out: wordcat indexes no word shorter than 3 characters that does not begin with a "
    "digit";

const field_case field_cases[] = {
    {"stray_dot", "zlib .", true, {{1, 1}}, {"'.'" + left_out}},
    {"quoted_word", "\"zlib\"", true, {{1, 1}}, {}},
    {"quoted_words", "\"free software\"", true, {{1, 1}}, {}},
    {"word_being_typed", "zli", true, {{1, 1}, {2, 1}}, {}},
    {"word_typed", "zli", false, {}, {"no document holds 'ZLI'"}},
    {"trailing_hyphen", "free-", true, {{1, 1}, {2, 1}}, {}},
    {"noise_and_short_words", "the of softw", true, {{1, 1}, {2, 1}, {3, 1}},
     {"'the' is left out: it is a noise word of DIR/noise.wds", "'of'" + too_short}},
    {"mark_alone", ".", true, {}, {"'.'" + left_out}},
    {"star_typed_after_a_mark", "zlib .*", false, {{1, 7}}, {}},
    // path:GLOB keeps the documents of the files it matches, as --path does.
    {"path_word", "software path:o*", false, {{2, 1}}, {}},
    {"path_word_first", "path:*d.txt software", false, {{3, 1}}, {}},
    {"path_words_any", "path:zlib.txt software path:third.txt", false, {{1, 1}, {3, 1}}, {}},
    {"path_being_typed", "software path:th", true, {{3, 1}}, {}},
    {"path_typed", "software path:th", false, {}, {}},
    {"path_alone_keeps_every_file", "software path:", true, {{1, 1}, {2, 1}, {3, 1}}, {}},
    {"path_without_words", "path:*", false, {}, {}},
};

class query_words : public QuarryFixture, public ::testing::WithParamInterface<field_case> {
 protected:
  void SetUp() override {
    QuarryFixture::SetUp();
    build(TEXTS);
    write("noise.wds", "the\n");
    search.noise_path = query_noise_path(dir);
    search.noise = query_noise_words(search.noise_path);
  }

  // wordfind's documents and notes for WORDS over the same index.
  void wordfind(const std::vector<std::string> &words, found &documents,
                std::vector<std::string> &notes) {
    std::vector<std::string> args = {"-d", dir}, query;
    for (const std::string &word : words) {
      if (word.rfind("path:", 0) != 0) {
        query.push_back(word);
      } else if (word.size() > 5) {
        args.push_back("--path=" + word.substr(5));
      }
    }
    args.push_back("IDX");
    args.insert(args.end(), query.begin(), query.end());
    std::FILE *out = std::tmpfile();
    std::FILE *err = std::tmpfile();
    wordfind_run(args, out, err);
    std::istringstream listed(read_all(out)), said(read_all(err));
    for (std::string line; std::getline(listed, line);) {
      uint32_t number = 0, hits = 0;
      std::string path;
      std::istringstream fields(line);
      fields >> number >> path >> hits;
      documents.push_back({number, hits});
    }
    const std::string prefix = "wordfind: ";
    for (std::string line; std::getline(said, line);) {
      // the usage errors of a query without words
      if (line.rfind(prefix, 0) != 0 || line == prefix + "no word of the query is ever indexed" ||
          line == prefix + "no word given")
        continue;
      notes.push_back(line.substr(prefix.size()));
    }
  }

  static std::string read_all(std::FILE *f) {
    std::string text;
    std::rewind(f);
    char block[4096];
    for (size_t got; (got = std::fread(block, 1, sizeof block, f)) > 0;) text.append(block, got);
    std::fclose(f);
    return text;
  }
};

TEST_P(query_words, as_wordfind_cuts_its_arguments) {
  const field_case &c = GetParam();
  quarry_look_up(search, c.field, c.typing);
  found documents;
  for (const quarry_row &row : search.rows) documents.push_back({row.number, row.hits});
  std::sort(documents.begin(), documents.end());
  std::vector<std::string> notes;
  for (std::string note : c.notes) {
    if (size_t at = note.find("DIR/"); at != std::string::npos) note.replace(at, 3, dir);
    notes.push_back(note);
  }
  EXPECT_EQ(documents, c.documents);
  EXPECT_EQ(search.notes, notes);

  found by_wordfind;
  std::vector<std::string> wordfind_notes;
  wordfind(query_field_words(c.field, c.typing), by_wordfind, wordfind_notes);
  EXPECT_EQ(by_wordfind, documents);
  EXPECT_EQ(wordfind_notes, search.notes);
}

INSTANTIATE_TEST_SUITE_P(fields, query_words, ::testing::ValuesIn(field_cases),
                         [](const auto &info) { return std::string(info.param.name); });

// The word DOCSTRT (filed under "@^@") is found while its beginning is
// typed and marked whole in its line.
class docstrt_typed : public QuarryFixture {};

TEST_F(docstrt_typed, found_by_its_beginning_and_marked_whole) {
  build({{"d.txt", "the docstrt here\ndocstrts dock\n"}});
  quarry_look_up(search, "docs", true);
  ASSERT_EQ(search.rows.size(), 1u);
  EXPECT_EQ(search.rows[0].hits, 2u);
  quarry_document shown = quarry_open_document(search, 1);
  EXPECT_FALSE(shown.changed);
  std::vector<quarry_line> lines = quarry_hit_lines(shown, 5);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].marks, (std::vector<std::pair<int, int>>{{4, 7}}));
  EXPECT_EQ(lines[1].marks, (std::vector<std::pair<int, int>>{{0, 8}}));
}

}  // namespace
