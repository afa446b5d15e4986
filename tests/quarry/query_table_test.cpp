// The query language through quarry's field on the in-memory screen: each
// row of the generated corpus's table (tests/support/query_corpus.h) gives
// the documents and hits the reference finds in the texts, and those
// wordfind lists; the list stays while a quote or a group is still open
// and a query that cannot be read is said in the status row.
#include "quarry_fixture.h"

#include "finder/cli.h"
#include "finder/query.h"
#include "tests/support/query_corpus.h"

#include <sstream>

namespace {

class query_table : public QuarryFixture, public ::testing::WithParamInterface<size_t> {
 protected:
  void SetUp() override {
    QuarryFixture::SetUp();
    std::string list;
    for (const auto &[name, bytes] : query_corpus::texts()) {
      write(name, bytes);
      list += name + "\n";
    }
    write("texts.lst", list);
    write("noise.wds", query_corpus::NOISE);
    std::string cmd = "cd '" + dir + "' && '" + QUARRY_BINARY_DIR + "/wordcat' -q texts.lst '" +
                      query_corpus::MARKER + "' IDX >/dev/null 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    open_index();
    search.noise_path = query_noise_path(dir);
    search.noise = query_noise_words(search.noise_path);
  }

  // "N documents, M hits" as wordfind lists QUERY.
  std::string wordfind_counts(const std::string &query) {
    std::FILE *out = std::tmpfile(), *err = std::tmpfile();
    wordfind_run({"-d", dir, "IDX", query}, out, err);
    std::rewind(out);
    std::string text;
    char block[4096];
    for (size_t got; (got = std::fread(block, 1, sizeof block, out)) > 0;) text.append(block, got);
    std::fclose(out);
    std::fclose(err);
    size_t documents = 0, hits = 0;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
      std::istringstream fields(line);
      uint32_t number = 0;
      std::string path;
      size_t n = 0;
      fields >> number >> path >> n;
      documents++;
      hits += n;
    }
    return counts(documents, hits);
  }
  static std::string counts(size_t documents, size_t hits) {
    return std::to_string(documents) + (documents == 1 ? " document, " : " documents, ") +
           std::to_string(hits) + (hits == 1 ? " hit" : " hits");
  }
};

TEST_P(query_table, the_field_answers_as_the_texts_and_wordfind) {
  const query_corpus::row row = query_corpus::table().at(GetParam());
  std::vector<query_corpus::document> documents = query_corpus::documents(query_corpus::texts());
  size_t holding = 0, hits = 0;
  for (const query_corpus::document &d : documents) {
    if (!row.holds(d)) continue;
    holding++;
    if (row.hits) hits += row.hits(d);
  }
  // typed into the field key by key; the cursor ends after a closing
  // quote or a word that the table does not mean as a prefix
  type(std::string(row.query) + " ");
  run();
  std::string shown = status(last());
  std::string by_wordfind = wordfind_counts(row.query);
  EXPECT_EQ(shown.substr(0, by_wordfind.size() + 1), by_wordfind + ",") << row.query;
  if (row.hits) {
    EXPECT_EQ(by_wordfind, counts(holding, hits)) << row.query;
  } else {
    EXPECT_EQ(by_wordfind.substr(0, by_wordfind.find(',')),
              counts(holding, 0).substr(0, counts(holding, 0).find(','))) << row.query;
  }
}

INSTANTIATE_TEST_SUITE_P(corpus, query_table, ::testing::Range<size_t>(0, query_corpus::table().size()));

class field_while_typing : public query_table {};

TEST_F(field_while_typing, the_list_stays_while_a_quote_or_group_is_open) {
  const std::string free = wordfind_counts("free");
  type("free \"free software\" (gnu OR kernel) ");
  run();
  // from the key after the opening quote up to the closing one, the list
  // and the counts of "free"
  for (size_t k = 6; k < 20; k++) {
    EXPECT_EQ(status(before_key(k)).substr(0, free.size()), free) << k;
    EXPECT_EQ(listed(before_key(k)), listed(before_key(5))) << k;
  }
  std::string phrase = wordfind_counts("free \"free software\"");
  EXPECT_EQ(status(before_key(20)).substr(0, phrase.size()), phrase);
  // the group: open up to its ')'
  for (size_t k = 22; k < 35; k++) EXPECT_EQ(status(before_key(k)).substr(0, phrase.size()), phrase) << k;
  std::string all = wordfind_counts("free \"free software\" (gnu OR kernel)");
  EXPECT_EQ(status(last()).substr(0, all.size()), all);
}

TEST_F(field_while_typing, a_mistake_is_said_and_the_list_stays) {
  type("gnu OR NEAR/0 ");
  run();
  std::string gnu = wordfind_counts("gnu");
  EXPECT_EQ(listed(last()), listed(before_key(4)));
  EXPECT_EQ(status(last()), "'NEAR/0' at character 8: the distance after NEAR/ must");
}

}  // namespace

namespace {

// A phrase in the preview is one hit marked whole, the word alone beside it
// not marked; a part no document holds is named in the status row while the
// others find documents.
class phrase_screen : public QuarryFixture {
 protected:
  void SetUp() override {
    QuarryFixture::SetUp();
    build({{"port.txt", "Port Log\nthe harbour master came\nharbour wall\n"}});
  }
};

TEST_F(phrase_screen, a_phrase_is_marked_whole_in_the_preview) {
  run("\"harbour master\"");
  const screen_shot &s = last();
  EXPECT_EQ(status(s).substr(0, 17), "1 document, 1 hit");
  EXPECT_EQ(preview_row(s, 0), "2  the harbour master came");
  EXPECT_EQ(preview_row(s, 1), "");
  // "harbour master" from its 'h' to its last 'r', the blank between included
  int prow = QUARRY_PREVIEW_TOP + 1;
  std::vector<int> marked = columns_in(s, prow, QUARRY_MARK_ATTR);
  ASSERT_EQ(marked.size(), 14u);
  EXPECT_EQ(marked.back() - marked.front(), 13);
}

TEST_F(phrase_screen, the_parts_that_find_nothing_are_named) {
  run("harbour OR zebra OR \"master harbour\"");
  std::string s = status(last());
  EXPECT_EQ(s.substr(0, 18), "1 document, 2 hits");
  EXPECT_NE(s.find("no document holds 'ZEBRA'"), std::string::npos) << s;
}

}  // namespace
