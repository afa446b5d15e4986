// The query language end to end over a generated corpus built by wordcat:
// each row's documents (and, for phrases, hits) are those a reference
// finds by reading the texts directly (tests/support/query_corpus.h). Then
// how queries are read (precedence, -o), the queries refused with what is
// wrong and where, and an index without its dotted-parts file.
#include "finder_test_support.h"

#include "finder/phrase_settle.h"
#include "finder/query.h"
#include "finder/query_parse.h"
#include "tests/support/query_corpus.h"

#include <gmock/gmock.h>

#include <map>
#include <sstream>

namespace {

using finder_test::run_output;
using finder_test::run_wordfind;
using ::testing::HasSubstr;

// Documents listed (number -> hits) by a wordfind listing.
std::map<uint32_t, size_t> listed(const std::string &out) {
  // Splitting at whitespace leaves the title, which follows the three fields, unread, and needs
  // file names without blanks. Only a listing made without -n belongs here: a hit line starts with
  // a TAB and would be taken for a document.
  std::map<uint32_t, size_t> found;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream fields(line);
    uint32_t number = 0;
    std::string path;
    size_t hits = 0;
    fields >> number >> path >> hits;
    found[number] = hits;
  }
  return found;
}

// The corpus and its index are built once and shared by the whole suite, so a test that changes a
// file in the directory must put it back before it ends.
class corpus : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    scratch_ = new scratch_dir("query_corpus_");
    std::string dir = scratch_->path(), list;
    // The list names the files in the order texts() yields them, and documents() below works from
    // the same texts(), so the reference's document numbers can be compared with wordcat's.
    for (const auto &[name, bytes] : query_corpus::texts()) {
      finder_test::write_bytes(dir + "/" + name, bytes);
      list += name + "\n";
    }
    finder_test::write_bytes(dir + "/texts.lst", list);
    finder_test::write_bytes(dir + "/noise.wds", query_corpus::NOISE);
    // The cd comes first so that the bare names in texts.lst, and IDX itself, resolve inside the
    // scratch directory. Output is thrown away; only the exit status tells whether the index was
    // built.
    std::string cmd = "cd '" + dir + "' && '" + QUARRY_BINARY_DIR + "/wordcat' -q texts.lst '" +
                      query_corpus::MARKER + "' IDX >/dev/null 2>&1";
    // A failed build returns from here with documents_ still null, which the delete in
    // TearDownTestSuite accepts.
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    documents_ = new std::vector<query_corpus::document>(query_corpus::documents(query_corpus::texts()));
  }
  static void TearDownTestSuite() {
    delete documents_;
    delete scratch_;
  }
  // Options go between the directory and the index name, and the query stays one argument, blanks
  // and quotes included: find({"-n"}, "a b") runs with -d DIR -n IDX "a b".
  static run_output find(const std::vector<std::string> &options, const std::string &query) {
    std::vector<std::string> args = {"-d", scratch_->path()};
    args.insert(args.end(), options.begin(), options.end());
    args.push_back("IDX");
    args.push_back(query);
    return run_wordfind(args);
  }
  static scratch_dir *scratch_;
  static std::vector<query_corpus::document> *documents_;
};

scratch_dir *corpus::scratch_ = nullptr;
std::vector<query_corpus::document> *corpus::documents_ = nullptr;

TEST_F(corpus, every_row_as_the_texts_answer_it) {
  for (const query_corpus::row &row : query_corpus::table()) {
    std::map<uint32_t, size_t> expected;
    for (const query_corpus::document &d : *documents_) {
      if (row.holds(d)) expected[d.number] = row.hits ? row.hits(d) : 0;
    }
    // Without this check, a row that no text answers would pass whenever wordfind also found
    // nothing, and so would prove nothing.
    ASSERT_FALSE(expected.empty()) << row.query << ": the corpus holds no answer";
    run_output r = find({}, row.query);
    EXPECT_EQ(r.status, 0) << row.query << "\n" << r.err;
    std::map<uint32_t, size_t> found = listed(r.out);
    // A row without a hit function is checked on its documents alone: expected holds 0 for each,
    // so the listed counts are set to 0 too, {3: 2} becoming {3: 0}.
    if (!row.hits) {
      for (auto &[number, hits] : found) hits = 0;
    }
    EXPECT_EQ(found, expected) << row.query;
    // -n places every hit the listing counts, a phrase where it stands
    run_output lines = find({"-n"}, row.query);
    size_t placed = 0, counted = 0;
    std::istringstream in(lines.out);
    for (std::string line; std::getline(in, line);) {
      // Hit lines begin with a TAB and document lines with a number, so this counts hits only. A
      // "?" field would mean a hit whose line was not found in the text.
      if (line.rfind("\t", 0) == 0) {
        placed++;
        EXPECT_THAT(line, ::testing::Not(HasSubstr("\t?\t"))) << row.query;
      }
    }
    // The counts are read afresh from the run without -n, because those in found may have been set
    // to 0 above.
    for (const auto &[number, hits] : listed(r.out)) counted += hits;
    EXPECT_EQ(placed, counted) << row.query;
    EXPECT_EQ(lines.err, "") << row.query;
  }
}

TEST_F(corpus, a_phrase_is_one_hit_where_it_stands_past_1_mib) {
  // Postings count in units of 16 bytes and keep 16 bits for the position, so the highest they can
  // express is 0xffff * 16 = 1048560, just 16 short of 1 MiB. Hits further on all show that
  // number, and their lines can only come from reading the text.
  run_output r = find({"-n"}, "\"quantum marmot\"");
  ASSERT_EQ(r.status, 0);
  // held positions show 1048560; the lines are the text's own
  EXPECT_THAT(r.out, HasSubstr("\t1048560\t"));
  EXPECT_THAT(r.out, HasSubstr("a quantum"));
  EXPECT_THAT(r.out, HasSubstr("software; quantum marmot"));
}

TEST_F(corpus, or_mode_ors_the_top_level_and_keeps_its_nots) {
  // If the NOT were ORed with the rest, documents without gnu would match even when they hold
  // neither kernel nor python. The whole output is compared, so hits and order must agree as well.
  run_output either = find({"-o"}, "kernel python -gnu");
  run_output grouped = find({}, "(kernel OR python) -gnu");
  EXPECT_EQ(either.status, 0);
  EXPECT_EQ(either.out, grouped.out);
}

// A query answered over an index in DIR as quarry's field asks it, with
// MEMO (or none): "number: position/offset/span ..." per document.
std::string answered(const std::string &dir, const std::string &query, query_memo *memo,
                     const std::vector<uint32_t> *within = nullptr) {
  // The index is opened anew for each call, so between two calls only the memo carries anything
  // over.
  index_set index;
  index_open(index, index_file_names(dir, "IDX"));
  query_setting setting;
  setting.noise_path = query_noise_path(dir);
  setting.noise = query_noise_words(setting.noise_path);
  setting.index_dir = dir;
  setting.marker = lookup_separator_marker(index);
  setting.naming = lookup_naming::none;
  // Both pointers are borrowed for the look-up: a null within means all documents, and a null memo
  // means nothing is remembered.
  setting.within = within;
  setting.memo = memo;
  query_parse_result parsed = query_parse(query);
  EXPECT_EQ(parsed.problem, query_problem::none) << query;
  query_answer answer = query_look_up(index, parsed.tree, setting);
  index_close(index);
  std::string out;
  for (const lookup_document &d : answer.result.documents) {
    out += std::to_string(d.number) + ":";
    for (const lookup_hit &h : d.hits) {
      out += " " + std::to_string(h.position) + "/" + std::to_string(h.offset) + "/" + std::to_string(h.span);
    }
    out += "\n";
  }
  // Unread texts become part of the returned string, so comparing two answers compares their
  // failures too.
  for (const std::string &u : answer.unread) out += "unread " + u + "\n";
  return out;
}

// What a memo keeps answers as the texts do: every row asked again (and
// within one document, as quarry's document view asks) gives the same
// documents and hits as a look-up without it.
TEST_F(corpus, a_memo_answers_as_the_texts_do) {
  std::string dir = scratch_->path();
  query_memo memo;
  // The first round fills the memo and the second asks it for what it already holds. The plain
  // answer is worked out anew each time, without a memo.
  for (int round = 0; round < 2; round++) {
    for (const query_corpus::row &row : query_corpus::table()) {
      std::string plain = answered(dir, row.query, nullptr);
      EXPECT_EQ(answered(dir, row.query, &memo), plain) << row.query << " round " << round;
    }
  }
  // a phrase settled within some documents, then over all of them
  query_memo narrow;
  // Each pass settles the phrase for a single document. The query over all documents that follows
  // must not take those partial results for the complete answer.
  const std::vector<uint32_t> some{2, 3, 5, 8};
  for (uint32_t d : some) {
    std::vector<uint32_t> one{d};
    EXPECT_EQ(answered(dir, "\"free software\"", &narrow, &one), answered(dir, "\"free software\"", nullptr, &one));
  }
  EXPECT_EQ(answered(dir, "\"free software\" -gnu", &narrow), answered(dir, "\"free software\" -gnu", nullptr));
}

// This test rewrites and removes texts, so it builds a small index of its own instead of using the
// shared corpus.
TEST(query_memo, a_text_that_changed_is_read_again) {
  scratch_dir scratch("query_memo_");
  std::string dir = scratch.path();
  finder_test::write_bytes(dir + "/a.txt", "free software here\n");
  finder_test::write_bytes(dir + "/b.txt", "some free software\n");
  finder_test::write_bytes(dir + "/texts.lst", "a.txt\nb.txt\n");
  finder_test::write_bytes(dir + "/noise.wds", "");
  std::string cmd = "cd '" + dir + "' && '" + QUARRY_BINARY_DIR + "/wordcat' -q texts.lst '###' IDX >/dev/null 2>&1";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  query_memo memo;
  // In b.txt the phrase starts at byte 5, which lies in the first 16-byte unit, hence position 0
  // but offset 5. The span runs over both words and the blank: 4 + 1 + 8 = 13.
  EXPECT_EQ(answered(dir, "\"free software\"", &memo), "1: 0/0/13\n2: 0/5/13\n");
  // the words stay where the index has them, the phrase is gone
  finder_test::write_bytes(dir + "/a.txt", "free hardware, software here\n");
  // The index is not rebuilt. "software" moves from byte 5 to byte 15, still in unit 0, so its
  // posting stays true and only a fresh reading of a.txt can show that the words are no longer
  // adjacent.
  EXPECT_EQ(answered(dir, "\"free software\"", &memo), "2: 0/5/13\n");
  // a text that can no longer be read is said so each time
  std::filesystem::remove(dir + "/b.txt");
  // A directory under the text's name exists but cannot be read as a file. Asking twice checks
  // that the failure is not remembered as a text without the phrase.
  std::filesystem::create_directory(dir + "/b.txt");
  std::string gone = answered(dir, "\"free software\"", &memo);
  EXPECT_THAT(gone, HasSubstr("unread " + dir + "/b.txt: cannot read the text file"));
  EXPECT_EQ(answered(dir, "\"free software\"", &memo), gone);
}

// Precedence: NOT, then NEAR, then AND, then OR.
struct shape_case {
  const char *query;
  const char *tree;
};

// Writes the tree in prefix form, recursing into the children, so that grouping shows in a plain
// string comparison. NOT has one child, NEAR two and its distance, AND and OR a list.
std::string shape(const query_node &n) {
  switch (n.kind) {
    case query_kind::word: return n.text;
    case query_kind::phrase: return "\"" + n.text + "\"";
    case query_kind::none: return "NOT(" + shape(n.children[0]) + ")";
    case query_kind::near:
      return "NEAR" + std::to_string(n.distance) + "(" + shape(n.children[0]) + "," + shape(n.children[1]) + ")";
    case query_kind::all:
    case query_kind::any: {
      std::string s = n.kind == query_kind::all ? "AND(" : "OR(";
      for (size_t i = 0; i < n.children.size(); i++) s += (i ? "," : "") + shape(n.children[i]);
      return s + ")";
    }
  }
  return "";
}

TEST(query_parse, precedence_and_grouping) {
  // NEAR without a number means a distance of 10. A hyphen inside a word, the dashes of --help and
  // a lower-case "or" are all plain text, while NOT takes just the one term after it.
  const shape_case cases[] = {
      {"a b OR c", "OR(AND(a,b),c)"},
      {"a OR b c", "OR(a,AND(b,c))"},
      {"a NEAR b c", "AND(NEAR10(a,b),c)"},
      {"a NEAR/3 \"b c\" OR d", "OR(NEAR3(a,\"b c\"),d)"},
      {"x -a", "AND(x,NOT(a))"},
      {"x NOT a b", "AND(x,NOT(a),b)"},
      {"x -(a OR b)", "AND(x,NOT(OR(a,b)))"},
      {"(a OR (b c)) d", "AND(OR(a,AND(b,c)),d)"},
      {"north-east x*", "AND(north-east,x*)"},
      {"--help or", "AND(--help,or)"},
      {"x -\"a b\"", "AND(x,NOT(\"a b\"))"},
  };
  for (const shape_case &c : cases) {
    query_parse_result r = query_parse(c.query);
    ASSERT_EQ(r.problem, query_problem::none) << c.query << ": " << r.message;
    EXPECT_EQ(shape(r.tree), c.tree) << c.query;
  }
  EXPECT_EQ(shape(query_parse("a b -c", true).tree), "AND(OR(a,b),NOT(c))");
}

// Bad input: status 2 and one line saying what is wrong and where.
struct refused_case {
  const char *query;
  // Given without the "wordfind: " prefix and the newline, which the check adds. Characters count
  // from 1: in "free OR -gnu" the minus is the ninth.
  const char *message;
};

TEST_F(corpus, bad_queries_are_refused_with_where) {
  const refused_case cases[] = {
      {"\"free software", "the '\"' at character 1 is never closed"},
      {"free (software OR gnu", "the '(' at character 6 is never closed"},
      {"free) gnu", "the ')' at character 5 closes no '('"},
      {"free OR", "'OR' at character 6 has nothing on its right"},
      {"OR free", "'OR' at character 1 has nothing on its left"},
      {"free NOT", "'NOT' at character 6 has nothing after it"},
      {"NOT", "'NOT' at character 1 has nothing after it"},
      {"-free -gnu", "the NOT at character 1 takes away from nothing: a query of NOT terms alone "
                     "finds nothing to take them from"},
      {"free OR -gnu", "the NOT at character 9 takes away from nothing: put it in an AND beside a word"},
      {"free NEAR/0 gnu", "'NEAR/0' at character 6: the distance after NEAR/ must be a whole number "
                          "from 1 to 1000"},
      {"free NEAR/x gnu", "'NEAR/x' at character 6: the distance after NEAR/ must be a whole number "
                          "from 1 to 1000"},
      {"free NEAR (gnu OR kernel)", "'NEAR' at character 6 joins words and phrases, not a group or a NOT"},
      {"free \"\" gnu", "the phrase at character 6 is empty"},
      {"free () gnu", "the group at character 6 is empty"},
  };
  for (const refused_case &c : cases) {
    run_output r = find({}, c.query);
    // Status 2 is a query that was refused; a sound query that finds nothing ends with 1, as the
    // tests below expect.
    EXPECT_EQ(r.status, 2) << c.query;
    EXPECT_EQ(r.out, "") << c.query;
    EXPECT_EQ(r.err, std::string("wordfind: ") + c.message + "\n") << c.query;
  }
}

TEST_F(corpus, huge_queries_are_refused_or_answered_never_a_crash) {
  std::string many, deep, long_word(1 << 20, 'x');
  for (int i = 0; i < 10000; i++) many += "free ";
  for (int i = 0; i < 10000; i++) deep = "(" + deep + ")";
  run_output r = find({}, many);
  EXPECT_EQ(r.status, 2);
  EXPECT_THAT(r.err, HasSubstr("the query holds more than 1000 words"));
  // The string holds 10000 opening and then 10000 closing brackets, so its middle is the innermost
  // group, and "free" there keeps the group from being empty. Only the depth is left to refuse.
  r = find({}, deep.insert(deep.size() / 2, "free"));
  EXPECT_EQ(r.status, 2);
  EXPECT_THAT(r.err, HasSubstr("nest more than 64 deep"));
  r = find({}, long_word);
  EXPECT_EQ(r.status, 1);
}

TEST_F(corpus, an_index_without_its_dotted_parts_answers_as_before_and_says_so) {
  std::string dir = scratch_->path();
  std::string dot = finder_test::read_bytes(dir + "/IDX.DOT");
  // A record is the part and then the whole dotted word, each padded with blanks to 20 characters,
  // ended by CR LF.
  EXPECT_NE(dot.find("PYTHON              PYTHON.ORG          \r\n"), std::string::npos);
  run_output whole = find({}, "python.org");
  // The file is set aside, not deleted, and goes back before the results are checked, since other
  // tests share this index.
  std::filesystem::rename(dir + "/IDX.DOT", dir + "/IDX.DOT.kept");
  run_output r = find({}, "python");
  run_output whole_without = find({}, "python.org");
  std::filesystem::rename(dir + "/IDX.DOT.kept", dir + "/IDX.DOT");
  // The whole word has its own entry in the index, so losing the parts file changes nothing for
  // it; only the look-up by the part "python" comes back empty.
  EXPECT_EQ(whole_without.out, whole.out);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "wordfind: " + dir + "/IDX.DOT is not there (the index was built before dotted "
                   "words had their parts filed): dotted words such as python.org are found whole "
                   "only\nwordfind: no document holds 'PYTHON'\n");
}

}  // namespace
