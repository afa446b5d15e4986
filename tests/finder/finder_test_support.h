// Shared pieces of the wordfind tests: a scratch folder per test, an index
// writer that lays the four files out byte for byte as wordcat leaves them,
// and a runner that captures what wordfind prints.
#pragma once

#include "finder/cli.h"
#include "finder/index_files.h"
#include "tests/support/scratch_dir.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace finder_test {

// The committed index THREE, byte for byte as wordcat leaves it with the
// marker "###" and an empty noise-word list, over three listed files:
// annual.txt (documents 1-3: "Annual report." / "Second part" / "Third"),
// empty.txt (document 4, no accepted word, so no title record) and cat.txt
// (document 5, "The cat sat.", title record 3).
inline std::string fixture_dir() {
  return std::string(QUARRY_SOURCE_DIR) + "/tests/finder/fixtures/three_files";
}

inline void write_bytes(const std::string &path, const std::string &bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

inline std::string read_bytes(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// One entry of an index under construction.
struct entry {
  std::string word;
  std::vector<uint32_t> postings;
};

// "%-20s%-10ld%-10ld\r\n" lines and the little-endian postings of ENTRIES,
// given in index order.
inline void layout_index(const std::vector<entry> &entries, std::string &alp, std::string &bin) {
  alp.clear();
  bin.clear();
  if (entries.empty()) {
    alp = "0         \r\n";
    return;
  }
  char line[128];
  for (const entry &e : entries) {
    std::snprintf(line, sizeof line, "%-20s%-10ld%-10ld\r\n", e.word.c_str(),
                  static_cast<long>(bin.size()), static_cast<long>(e.postings.size()));
    alp += line;
    for (uint32_t p : e.postings) {
      for (int b = 0; b < 4; b++) bin += static_cast<char>((p >> (8 * b)) & 0xff);
    }
  }
}

// A title record taken from TEXT at POSITION.
inline std::string title_record(const std::string &text, size_t position) {
  std::string record = position < text.size() ? text.substr(position, INDEX_TITLE_RECORD) : "";
  record.resize(INDEX_TITLE_RECORD, '*');
  record.replace(INDEX_TITLE_TEXT, INDEX_TITLE_RECORD - INDEX_TITLE_TEXT,
                 std::string("\n\n\n*\0\n", 6));
  return record;
}

// A table line for a file whose first document is FIRST.
inline std::string table_line(long first, const std::string &name,
                              const std::string &drive = "DEFAULT",
                              const std::string &directory = "DEFAULT",
                              const std::string &description = "") {
  char line[1024];
  std::snprintf(line, sizeof line, "%07ld %-50s  %-12s  %-50s %-100s ENDLINE\r\n", first,
                name.c_str(), drive.c_str(), directory.c_str(), description.c_str());
  return line;
}

// A fresh scratch folder per test, removed afterwards.
class scratch_test : public ::testing::Test {
 protected:
  std::string path(const std::string &name) const { return dir_ + "/" + name; }

  // Writes index NAME of ENTRIES, RECORDS (whole title records) and TABLE
  // (whole table lines) into the scratch folder.
  void write_index(const std::string &name, const std::vector<entry> &entries,
                   const std::vector<std::string> &records, const std::string &table) {
    std::string alp, bin, tib;
    layout_index(entries, alp, bin);
    for (const std::string &r : records) tib += r;
    write_bytes(path(name + ".ALP"), alp);
    write_bytes(path(name + ".BIN"), bin);
    write_bytes(path(name + ".TIB"), tib);
    write_bytes(path(index_base_name(name) + ".tbl"), table);
    write_bytes(path(name + ".DOT"), "");  // no dotted entries
  }

  scratch_dir scratch_{"wordfind-"};
  std::string dir_ = scratch_.path();
};

// What one wordfind run printed and returned.
struct run_output {
  int status = -1;
  std::string out;
  std::string err;
};

inline std::string drain(std::FILE *f) {
  std::string text;
  std::rewind(f);
  char buffer[4096];
  size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, got);
  std::fclose(f);
  return text;
}

inline run_output run_wordfind(const std::vector<std::string> &args) {
  std::FILE *out = std::tmpfile();
  std::FILE *err = std::tmpfile();
  run_output result;
  result.status = wordfind_run(args, out, err);
  result.out = drain(out);
  result.err = drain(err);
  return result;
}

}  // namespace finder_test
