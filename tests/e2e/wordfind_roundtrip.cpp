// Round trip: wordcat indexes a generated corpus whose words, documents and
// positions are known, and wordfind must find every word in exactly the
// documents that hold it, with the right hit counts, positions, line
// numbers (each LF ends a line, as grep -n counts) and titles,
// for single words, prefixes, several words and -o. The corpus holds a file
// without any accepted word (it takes a document number but leaves no
// title), a file that begins with the separator, files split into several
// documents, text words shaped like document-start entries, and a file of
// more than 1 MiB holding four documents, with words just before and after
// byte 1,048,560 (from where positions are held at 0xFFFF), so a title or
// a hit credited to the wrong document shows up.
#include "tests/support/scratch_dir.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

namespace {

const std::string wordcat_program = QUARRY_BINARY_DIR "/wordcat";
const std::string wordfind_program = QUARRY_BINARY_DIR "/wordfind";

constexpr const char MARKER[] = "###";
constexpr uint32_t POSITION_UNIT = 16;
constexpr uint32_t POSITION_HELD = 0xffff * POSITION_UNIT;  // positions stop here

// Accepted words, with families sharing prefixes.
const std::vector<std::string> vocabulary = {
    "cat",     "catalog", "cattle",  "category", "dog",    "dogma",   "river",  "rivet",
    "stone",   "storm",   "story",   "harbor",   "harvest", "lamp",   "lantern", "market",
    "marble",  "window",  "winter",  "wind",     "garden", "gravel",  "copper", "cotton",
    "paper",   "pepper",  "silver",  "signal",   "thunder", "timber", "valley", "velvet",
    "orchard", "oxygen",  "quarry",  "quartz",   "meadow", "mirror",  "needle", "nickel",
    "1999",    "42",      "tower",   "travel",   "bridge", "brick",   "castle", "candle"};
// Dropped: too short, or in the noise-word file (in any case).
const std::vector<std::string> dropped = {"a", "of", "to", "is", "The", "and", "WITH", "x"};
// Text words of the document-start entries' shape, and the documents they
// are put in: DSS00002 is a real entry's word, DSS00099 names no document.
const std::vector<std::pair<std::string, uint32_t>> shaped = {
    {"DSS1", 2}, {"DSS00001X", 3}, {"DSS0A", 6}, {"DSS00002", 8}, {"DSS00099", 9}, {"DSS00003", 3}};
constexpr const char NOISE_FILE[] = "the And\r\nwith\r\n";

std::string upper(std::string w) {
  for (char &c : w) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return w;
}

struct occurrence {
  std::string word;  // as indexed (upper case)
  uint32_t document;
  uint32_t position;  // bytes, a multiple of 16
  uint32_t line;      // the line it stands in, from 1, as grep -n counts
};

// What the corpus holds, as the indexer must see it.
struct corpus_model {
  std::vector<occurrence> occurrences;
  std::map<uint32_t, std::string> titles;  // document -> title shown
  std::map<uint32_t, std::string> files;   // document -> listed path
  uint32_t documents = 0;
  uint32_t wordless = 0;  // the document of the file without accepted words
};

// Builds one text file's bytes while noting every accepted word.
class text_builder {
 public:
  text_builder(corpus_model &model, std::mt19937 &random) : model_(model), random_(random) {}

  void word(const std::string &w, bool accepted) {
    size_t offset = text_.size();
    text_ += w;
    if (!accepted) return;
    // The position is taken at the byte before the word (0 at file start).
    uint32_t before = offset == 0 ? 0 : static_cast<uint32_t>(offset - 1);
    model_.occurrences.push_back({upper(w), document_,
                                  std::min(before / POSITION_UNIT * POSITION_UNIT, POSITION_HELD),
                                  line_ends_ + 1});
  }
  void raw(const std::string &bytes) {
    text_ += bytes;
    line_ends_ += static_cast<uint32_t>(std::count(bytes.begin(), bytes.end(), '\n'));
  }

  // A document: a first line of three accepted words, its title as the text
  // shows it (after the separator's line, or at the start of the file,
  // where the stored title would lose the first word), then LINES lines of
  // mixed words.
  void document(uint32_t number, int lines) {
    document_ = number;
    std::string title;
    for (int k = 0; k < 3; k++) {
      const std::string &w = pick_accepted();
      if (k > 0) raw(" ");
      title += (title.empty() ? "" : " ") + w;
      word(w, true);
    }
    raw("\r\n");
    model_.titles[number] = title;
    for (const auto &[w, in] : shaped) {
      if (in != number) continue;
      word(w, true);
      raw("\r\n");
    }
    for (int line = 0; line < lines; line++) {
      if (text_.size() < POSITION_HELD && text_.size() + 400 > POSITION_HELD) {
        // a word at position 1,048,559 (the last below the limit), then
        // one past it
        raw(std::string(POSITION_HELD - text_.size(), ' '));
        word("brick", true);
        raw(" ");
        word("candle", true);
        raw("\r\n");
      }
      int words = 3 + static_cast<int>(random_() % 9);
      for (int k = 0; k < words; k++) {
        if (k > 0) raw(random_() % 5 == 0 ? ", " : " ");
        if (random_() % 4 == 0) {
          word(dropped[random_() % dropped.size()], false);
        } else {
          std::string w = pick_accepted();
          if (random_() % 3 == 0) w[0] = upper(w.substr(0, 1))[0];
          word(w, true);
        }
      }
      raw(random_() % 2 ? ".\r\n" : "\r\n");
    }
  }
  // A separator on a line of its own.
  void separator() { raw(std::string(MARKER) + "\r\n"); }

  const std::string &text() const { return text_; }

 private:
  const std::string &pick_accepted() { return vocabulary[random_() % vocabulary.size()]; }

  corpus_model &model_;
  std::mt19937 &random_;
  std::string text_;
  uint32_t line_ends_ = 0;  // LF bytes in TEXT_
  uint32_t document_ = 0;
};

void write_file(const std::string &path, const std::string &bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

struct run_result {
  int status = -1;
  std::string out;
};

// Runs COMMAND through the shell in folder DIR; standard error is kept in
// DIR/stderr.txt.
run_result run_in(const std::string &dir, const std::string &command) {
  std::string full = "cd '" + dir + "' && " + command + " 2>stderr.txt </dev/null";
  run_result result;
  FILE *pipe = popen(full.c_str(), "r");
  if (pipe == nullptr) return result;
  char buffer[4096];
  size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) result.out.append(buffer, got);
  int raw = pclose(pipe);
  result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return result;
}

std::string shell_quoted(const std::string &arg) { return "'" + arg + "'"; }

// One document line of the listing and its hit lines.
struct listed_document {
  std::string path;
  size_t hits = 0;
  std::string title;
  std::multiset<std::tuple<uint32_t, uint32_t, std::string>> hit_lines;  // position, line, word
  bool lines_hold_words = true;  // every hit line's text holds its word
};

// The hit lines only GOT or only WANT holds, for a failure message.
std::string hit_difference(const std::multiset<std::tuple<uint32_t, uint32_t, std::string>> &got,
                           const std::multiset<std::tuple<uint32_t, uint32_t, std::string>> &want) {
  std::vector<std::tuple<uint32_t, uint32_t, std::string>> extra, missing;
  std::set_difference(got.begin(), got.end(), want.begin(), want.end(), std::back_inserter(extra));
  std::set_difference(want.begin(), want.end(), got.begin(), got.end(), std::back_inserter(missing));
  std::string text;
  for (const auto &[position, line, word] : extra)
    text += " +" + std::to_string(position) + "/" + std::to_string(line) + "/" + word;
  for (const auto &[position, line, word] : missing)
    text += " -" + std::to_string(position) + "/" + std::to_string(line) + "/" + word;
  return text;
}

std::vector<std::string> split_tabs(const std::string &line) {
  std::vector<std::string> fields;
  size_t start = 0;
  for (size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1) {
    fields.push_back(line.substr(start, tab - start));
  }
  fields.push_back(line.substr(start));
  return fields;
}

std::map<uint32_t, listed_document> parse_listing(const std::string &out) {
  std::map<uint32_t, listed_document> docs;
  std::istringstream in(out);
  std::string line;
  listed_document *current = nullptr;
  while (std::getline(in, line)) {
    std::vector<std::string> f = split_tabs(line);
    if (!line.empty() && line[0] == '\t') {
      if (current == nullptr || f.size() < 4) {
        ADD_FAILURE() << "stray hit line: " << line;
        continue;
      }
      current->hit_lines.insert({static_cast<uint32_t>(std::stoul(f[1])),
                                 static_cast<uint32_t>(std::stoul(f[2])), f[3]});
      if (f.size() < 5 || upper(f[4]).find(f[3]) == std::string::npos) {
        current->lines_hold_words = false;
      }
      continue;
    }
    if (f.size() != 4) {
      ADD_FAILURE() << "bad document line: " << line;
      continue;
    }
    current = &docs[static_cast<uint32_t>(std::stoul(f[0]))];
    current->path = f[1];
    current->hits = std::stoul(f[2]);
    current->title = f[3];
  }
  return docs;
}

class wordfind_roundtrip : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    scratch_ = new scratch_dir("wordfind-e2e-");
    dir_ = new std::string(scratch_->path());
    model_ = new corpus_model;
    std::filesystem::create_directory(*dir_ + "/texts");
    std::mt19937 random(1552);
    corpus_model &m = *model_;
    std::string list;
    // Documents per file; 0 marks the file without accepted words; a file
    // starting with "#" opens with the separator.
    struct file_plan {
      std::string name;
      std::vector<int> documents;  // body lines per document
      bool leading_separator;
      bool absolute;
    };
    const std::vector<file_plan> plans = {
        {"one.txt", {40, 25, 30}, false, false}, {"two.txt", {200}, false, false},
        {"nothing.txt", {}, false, false},      {"four.txt", {60, 1, 80, 5}, false, true},
        {"five.txt", {30, 30}, true, false},     {"six.txt", {1500}, false, false},
        {"big.txt", {16000, 9000, 40, 3000}, false, false}};
    for (const file_plan &plan : plans) {
      text_builder text(m, random);
      std::string path = "texts/" + plan.name;
      if (plan.absolute) path = *dir_ + "/" + path;
      uint32_t first = ++m.documents;  // the indexing pass numbers the file
      if (plan.documents.empty()) {
        text.word("a", false);
        text.raw(" ");
        text.word("of", false);
        text.raw(" ");
        text.word("THE", false);
        text.raw("\r\n");
        m.files[first] = path;
        m.wordless = first;
      }
      for (size_t d = 0; d < plan.documents.size(); d++) {
        bool first_of_file = d == 0 && !plan.leading_separator;
        if (!first_of_file) text.separator();
        uint32_t number = d == 0 ? first : ++m.documents;
        m.files[number] = path;
        text.document(number, plan.documents[d]);
      }
      write_file(*dir_ + "/texts/" + plan.name, text.text());
      list += path + " " + plan.name.substr(0, plan.name.find('.')) + "\r\n";
    }
    write_file(*dir_ + "/list.txt", list);
    write_file(*dir_ + "/noise.wds", NOISE_FILE);
    build_ = new run_result(
        run_in(*dir_, shell_quoted(wordcat_program) + " list.txt " + shell_quoted(MARKER) + " CORPUS"));
  }

  static void TearDownTestSuite() {
    delete dir_;
    delete scratch_;
    delete model_;
    delete build_;
  }

  void SetUp() override {
    ASSERT_EQ(build_->status, 0) << "wordcat failed:\n" << build_->out;
    ASSERT_TRUE(std::filesystem::exists(*dir_ + "/CORPUS.ALP"));
  }

  // The documents and hits the model expects for WORDS (words or prefixes
  // ending in '*', in any case), all of them or ANY.
  static std::map<uint32_t, listed_document> expected(const std::vector<std::string> &words,
                                                      bool any) {
    auto matches = [](const std::string &typed, const std::string &word) {
      std::string query = upper(typed);
      if (!query.empty() && query.back() == '*') {
        return word.compare(0, query.size() - 1, query, 0, query.size() - 1) == 0;
      }
      return word == query;
    };
    std::map<uint32_t, std::set<size_t>> held;  // document -> queries it holds
    std::map<uint32_t, listed_document> docs;
    for (const occurrence &o : model_->occurrences) {
      bool hit = false;
      for (size_t q = 0; q < words.size(); q++) {
        if (matches(words[q], o.word)) {
          held[o.document].insert(q);
          hit = true;
        }
      }
      if (hit) docs[o.document].hit_lines.insert({o.position, o.line, o.word});
    }
    for (auto it = docs.begin(); it != docs.end();) {
      if (!any && held[it->first].size() != words.size()) {
        it = docs.erase(it);
        continue;
      }
      listed_document &d = it->second;
      d.hits = d.hit_lines.size();
      d.title = model_->titles.at(it->first);
      d.path = model_->files.at(it->first);
      ++it;
    }
    return docs;
  }

  // Runs wordfind -n with ARGS from a folder other than the index's and
  // checks its listing against the model.
  static void check(const std::vector<std::string> &words, bool any) {
    std::string command = shell_quoted(wordfind_program) + " -n -d " + shell_quoted(*dir_) +
                          (any ? " -o" : "") + " CORPUS";
    for (const std::string &w : words) command += " " + shell_quoted(w);
    run_result r = run_in(*dir_ + "/texts", command);
    std::map<uint32_t, listed_document> want = expected(words, any);
    std::string label = command.substr(command.find("CORPUS"));
    ASSERT_EQ(r.status, want.empty() ? 1 : 0) << label;
    std::map<uint32_t, listed_document> got = parse_listing(r.out);
    std::set<uint32_t> got_numbers, want_numbers;
    for (const auto &[n, d] : got) got_numbers.insert(n);
    for (const auto &[n, d] : want) want_numbers.insert(n);
    ASSERT_EQ(got_numbers, want_numbers) << label;
    for (const auto &[n, w] : want) {
      const listed_document &g = got.at(n);
      std::string want_path = w.path[0] == '/' ? w.path : *dir_ + "/" + w.path;
      EXPECT_EQ(g.path, want_path) << label << " document " << n;
      EXPECT_EQ(g.hits, w.hits) << label << " document " << n;
      EXPECT_EQ(g.title, w.title) << label << " document " << n;
      EXPECT_EQ(g.hit_lines, w.hit_lines) << label << " document " << n << ": "
                                          << hit_difference(g.hit_lines, w.hit_lines);
      EXPECT_TRUE(g.lines_hold_words) << label << " document " << n;
    }
  }

  static scratch_dir *scratch_;
  static std::string *dir_;
  static corpus_model *model_;
  static run_result *build_;
};

scratch_dir *wordfind_roundtrip::scratch_ = nullptr;
std::string *wordfind_roundtrip::dir_ = nullptr;
corpus_model *wordfind_roundtrip::model_ = nullptr;
run_result *wordfind_roundtrip::build_ = nullptr;

TEST_F(wordfind_roundtrip, every_word_in_exactly_its_documents) {
  for (const std::string &w : vocabulary) check({upper(w)}, false);
  for (const auto &[w, document] : shaped) check({w}, false);
}

// The corpus reaches past 1 MiB in one file, with documents beyond it.
TEST_F(wordfind_roundtrip, corpus_holds_what_it_is_meant_to) {
  EXPECT_GT(std::filesystem::file_size(*dir_ + "/texts/big.txt"), 1100000u);
  std::set<uint32_t> held;
  for (const occurrence &o : model_->occurrences) {
    if (o.position == POSITION_HELD) held.insert(o.document);
  }
  EXPECT_GE(held.size(), 3u) << std::filesystem::file_size(*dir_ + "/texts/big.txt");
}

TEST_F(wordfind_roundtrip, typed_in_any_case) {
  check({"Catalog"}, false);
  check({"qUARRY"}, false);
}

TEST_F(wordfind_roundtrip, prefixes) {
  for (const char *p : {"CAT*", "CA*", "RIV*", "S*", "1*", "Q*", "WIN*", "ZEBRA*", "D*", "DSS*",
                        "DSS0*", "X*"}) {
    check({p}, false);
  }
}

TEST_F(wordfind_roundtrip, several_words_all_and_any) {
  check({"CAT", "DOG"}, false);
  check({"CAT", "DOG"}, true);
  check({"HARBOR", "LANTERN", "QUARTZ"}, false);
  check({"HARBOR", "LANTERN", "QUARTZ"}, true);
  check({"CAT*", "STO*"}, false);
  check({"1999", "ZEBRA"}, false);
  check({"1999", "ZEBRA"}, true);
}

// Words wordcat drops are left out of a query with a note; a query of them
// alone is a usage error.
TEST_F(wordfind_roundtrip, dropped_words_are_left_out) {
  for (const char *w : {"THE", "and", "WITH", "OF", "x"}) {
    run_result alone = run_in(*dir_, shell_quoted(wordfind_program) + " CORPUS " + w);
    EXPECT_EQ(alone.status, 2) << w;
    EXPECT_EQ(alone.out, "") << w;
    run_result beside = run_in(*dir_, shell_quoted(wordfind_program) + " CORPUS " + w + " cattle");
    EXPECT_EQ(beside.out, run_in(*dir_, shell_quoted(wordfind_program) + " CORPUS cattle").out);
    EXPECT_EQ(beside.status, 0) << w;
  }
}

// Every document has its own title, also after the file that gave none and
// whatever shaped words the texts hold.
TEST_F(wordfind_roundtrip, every_document_has_its_own_title) {
  std::string command = shell_quoted(wordfind_program) + " -o CORPUS";
  for (const std::string &w : vocabulary) command += " " + w;
  run_result r = run_in(*dir_, command);
  ASSERT_EQ(r.status, 0);
  std::map<uint32_t, listed_document> got = parse_listing(r.out);
  EXPECT_EQ(got.size(), model_->titles.size());
  for (const auto &[n, title] : model_->titles) {
    ASSERT_EQ(got.count(n), 1u) << "document " << n;
    EXPECT_EQ(got.at(n).title, title) << "document " << n;
    EXPECT_EQ(got.at(n).path, model_->files.at(n)) << "document " << n;  // as listed, here
  }
  EXPECT_EQ(got.count(model_->wordless), 0u);  // the file without words: no document start
  EXPECT_EQ(model_->titles.count(model_->wordless), 0u);
}

TEST_F(wordfind_roundtrip, exit_statuses_and_messages) {
  run_result none = run_in(*dir_, shell_quoted(wordfind_program) + " CORPUS zebra");
  EXPECT_EQ(none.status, 1);
  EXPECT_EQ(none.out, "");
  run_result missing = run_in(*dir_, shell_quoted(wordfind_program) + " NOSUCH cat");
  EXPECT_EQ(missing.status, 2);
  std::ifstream err(*dir_ + "/stderr.txt");
  std::string message((std::istreambuf_iterator<char>(err)), {});
  EXPECT_EQ(message, "wordfind: NOSUCH.ALP: cannot open index file: No such file or directory\n");
  run_result usage = run_in(*dir_, shell_quoted(wordfind_program) + " CORPUS");
  EXPECT_EQ(usage.status, 2);
  run_result version = run_in(*dir_, shell_quoted(wordfind_program) + " --version");
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, "wordfind 1.52\n");
}

}  // namespace
