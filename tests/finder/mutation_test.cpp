// Single changes to the table file and the alphabetic index of a small
// index built by wordcat: a change that breaks the table's order, the
// entries' order or the postings' offsets must never give another answer
// with status 0; wordfind answers as before or reports the damage. Changes
// that leave a sound index (a letter of a path or a word that keeps the
// order) may change the answers and are not judged.
#include "finder/index_files.h"
#include "tests/finder/finder_test_support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace {

using finder_test::read_bytes;
using finder_test::run_output;
using finder_test::write_bytes;

// What wordfind ARGS prints and returns, caught in memory (faster than the
// files run_wordfind uses, for thousands of runs).
run_output wordfind_in_memory(const std::vector<std::string> &args) {
  char *out_text = nullptr, *err_text = nullptr;
  size_t out_size = 0, err_size = 0;
  std::FILE *out = open_memstream(&out_text, &out_size);
  std::FILE *err = open_memstream(&err_text, &err_size);
  run_output result;
  result.status = wordfind_run(args, out, err);
  std::fclose(out);
  std::fclose(err);
  result.out.assign(out_text, out_size);
  result.err.assign(err_text, err_size);
  std::free(out_text);
  std::free(err_text);
  return result;
}

// The lines of BYTES, each with its LF.
std::vector<std::string> lines_of(const std::string &bytes) {
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < bytes.size()) {
    size_t lf = bytes.find('\n', at);
    size_t end = lf == std::string::npos ? bytes.size() : lf + 1;
    lines.push_back(bytes.substr(at, end - at));
    at = end;
  }
  return lines;
}

// Every line of ALP an entry ending in CR LF, the words ascending and the
// postings of each entry following those of the one before, from 0 to the
// end of BIN_SIZE bytes.
bool alp_is_sound(const std::string &alp, int64_t bin_size) {
  int64_t end = 0;
  std::string word;
  for (const std::string &line : lines_of(alp)) {
    index_entry entry;
    if (line.size() < 2 || line.compare(line.size() - 2, 2, "\r\n") != 0 ||
        !index_parse_entry(std::string_view(line).substr(0, line.size() - 2), entry)) {
      return false;
    }
    if (entry.word <= word || entry.offset != end) return false;
    word = entry.word;
    end = entry.offset + entry.count * INDEX_POSTING_BYTES;
  }
  return end == bin_size;
}

// Every line of TBL a record ending in CR LF, the first document numbers
// rising.
bool table_is_sound(const std::string &tbl) {
  int64_t first = 0;
  for (const std::string &line : lines_of(tbl)) {
    index_table_record record;
    if (line.size() < 2 || line.compare(line.size() - 2, 2, "\r\n") != 0 ||
        !index_parse_table_line(std::string_view(line).substr(0, line.size() - 2), record)) {
      return false;
    }
    if (record.first_document <= first) return false;
    first = record.first_document;
  }
  return true;
}

class mutation_test : public finder_test::scratch_test {
 protected:
  void SetUp() override {
    // Eleven texts of one to three documents over a vocabulary of thirty
    // words, each text holding a different selection of them.
    const std::vector<std::string> vocabulary = {
        "anchor", "beacon",  "cargo",  "dinghy", "ebbing", "fathom", "galley", "harbour",
        "inlet",  "jetty",   "keel",   "lantern", "mooring", "north", "oar",    "pilot",
        "quay",   "rudder",  "sail",   "tide",   "undertow", "vessel", "wharf", "yardarm",
        "zephyr", "capstan", "compass", "current", "crew",    "chart"};
    std::string list;
    for (int t = 0; t < 11; t++) {
      std::string name = "t" + std::to_string(t) + ".txt", text;
      int documents = 1 + t % 3;
      for (int d = 0; d < documents; d++) {
        if (d > 0) text += "###\n";
        text += "Log " + std::to_string(t) + " part " + std::to_string(d) + "\n";
        for (size_t w = 0; w < vocabulary.size(); w++) {
          if ((w * 7 + t * 3 + d) % 5 < 2) text += vocabulary[w] + " ";
          if (w % 6 == 5) text += "\n";
        }
        text += "\n";
      }
      write_bytes(path(name), text);
      list += name + (t % 4 == 0 ? " described_" + std::to_string(t) : "") + "\n";
    }
    write_bytes(path("texts.lst"), list);
    write_bytes(path("noise.wds"), "");
    std::string command = "cd '" + dir_ + "' && '" QUARRY_BINARY_DIR
                          "/wordcat' texts.lst '###' IDX >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);
  }

  // The answers of the queries, one after another.
  std::vector<run_output> answers() {
    static const std::vector<std::vector<std::string>> queries = {
        {"harbour"}, {"zephyr"}, {"harbour", "zephyr"}, {"-o", "beacon", "yardarm"},
        {"c*"},      {"-r", "sail"}, {"-o", "keel", "undertow", "quay"}};
    std::vector<run_output> got;
    for (const auto &query : queries) {
      std::vector<std::string> args = {"-d", dir_};
      bool option = !query.empty() && query[0][0] == '-';
      if (option) args.push_back(query[0]);
      args.push_back("IDX");
      args.insert(args.end(), query.begin() + (option ? 1 : 0), query.end());
      got.push_back(wordfind_in_memory(args));
    }
    return got;
  }
};

TEST_F(mutation_test, damage_that_breaks_order_or_offsets_never_answers_otherwise) {
  const std::string alp = read_bytes(path("IDX.ALP"));
  const std::string tbl = read_bytes(path("IDX.tbl"));
  const int64_t bin_size = static_cast<int64_t>(read_bytes(path("IDX.BIN")).size());
  ASSERT_TRUE(alp_is_sound(alp, bin_size));
  ASSERT_TRUE(table_is_sound(tbl));
  ASSERT_GT(lines_of(tbl).size(), 10u);
  const std::vector<run_output> sound = answers();
  for (const run_output &answer : sound) ASSERT_EQ(answer.status, 0) << answer.out << answer.err;

  std::mt19937 random(20270102);
  int judged = 0, reported = 0;
  for (int change = 0; change < 3000; change++) {
    bool in_table = random() % 2 == 0;
    std::string bytes = in_table ? tbl : alp;
    std::vector<std::string> lines = lines_of(bytes);
    std::string what;
    switch (random() % 4) {
      case 0: {  // any byte to any value
        size_t at = random() % bytes.size();
        bytes[at] = static_cast<char>(random() % 256);
        what = "byte " + std::to_string(at) + " set to " + std::to_string(uint8_t(bytes[at]));
        break;
      }
      case 1: {  // a byte to a digit: numbers change, stay numbers
        size_t at = random() % bytes.size();
        bytes[at] = static_cast<char>('0' + random() % 10);
        what = "byte " + std::to_string(at) + " set to " + bytes[at];
        break;
      }
      case 2: {  // two lines swapped
        size_t a = random() % lines.size(), b = random() % lines.size();
        std::swap(lines[a], lines[b]);
        what = "lines " + std::to_string(a) + " and " + std::to_string(b) + " swapped";
        break;
      }
      default: {  // one line in place of another
        size_t a = random() % lines.size(), b = random() % lines.size();
        lines[b] = lines[a];
        what = "line " + std::to_string(a) + " copied over line " + std::to_string(b);
        break;
      }
    }
    if (what.rfind("line", 0) == 0) {
      bytes.clear();
      for (const std::string &line : lines) bytes += line;
    }
    bool sound_after = in_table ? table_is_sound(bytes) : alp_is_sound(bytes, bin_size);
    if (sound_after) continue;  // not damage this test judges
    judged++;
    write_bytes(path(in_table ? "IDX.tbl" : "IDX.ALP"), bytes);
    std::vector<run_output> now = answers();
    write_bytes(path(in_table ? "IDX.tbl" : "IDX.ALP"), in_table ? tbl : alp);
    for (size_t q = 0; q < now.size(); q++) {
      if (now[q].status == 2) {
        reported++;
        continue;
      }
      if (now[q].status == 0) {
        EXPECT_EQ(now[q].out, sound[q].out)
            << "change " << change << " to " << (in_table ? "IDX.tbl" : "IDX.ALP") << ": "
            << what << ", query " << q;
      }
    }
    if (HasFailure()) break;
  }
  // Most changes break the files; many of those are met by a look-up.
  EXPECT_GT(judged, 1500);
  EXPECT_GT(reported, 1000);
  std::printf("%d of 3000 changes broke the files; %d answers reported the damage\n", judged,
              reported);
}

}  // namespace
