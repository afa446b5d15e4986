// Fuzz target: the source-list reader and the whole build behind it
// (run_indexer: indexing pass, splitter, titles, merge passes, index
// writer) over an arbitrary list, arbitrary text files and an arbitrary
// separator argument; and the path and line helpers (split_path,
// strip_newline, source_list_words, index_base_name, decode_separator)
// over arbitrary texts.
//
// Input: parts separated by "\n~~\n": the separator argument (cut at its
// first zero byte), the source list, then the contents of the listed files
// in the order their names first appear (a file without a part of its own
// is empty).
//
// Inputs that the builder rightly refuses by ending the process are not
// run: a listed path that cannot be made into a file here (only names
// beginning with 't', of the bytes 33..126 other than '/', at most
// MAX_PATH_BYTES long, are made, so that no listed file is one of the
// names the build writes), and a separator argument that is quoted, too
// long or out of range (a blank or control byte included).
#include "format/index_format.h"
#include "fuzz/fuzz_support.h"
#include "indexer/build_state.h"
#include "indexer/driver.h"
#include "indexer/index_writer.h"
#include "indexer/indexing_pass.h"
#include "indexer/journal.h"
#include "indexer/noise.h"
#include "indexer/splitter.h"
#include "indexer/titles.h"

#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr size_t MAX_PATH_BYTES = 64;
constexpr size_t MAX_LISTED = 40;
constexpr unsigned char LIST_END_MIN = 32;   // a path beginning outside 32..126 ends the list
constexpr unsigned char LIST_END_MAX = 126;
constexpr const char *LIST_NAME = "list.lst";
constexpr const char *INDEX_NAME = "IDX";

// The helpers alone, over TEXT: properties that hold for every text.
void check_helpers(const std::string &text) {
  std::string drive, directory, name;
  split_path(text.c_str(), drive, directory, name);
  std::string c_text(text.c_str());
  if (c_text.find_first_of("\r\n") == std::string::npos) {
    std::string joined = (drive == "DEFAULT" ? "" : drive) +
                         (directory == "DEFAULT" ? "" : directory) + name;
    fuzz_check(joined == c_text, "split_path parts do not make up the path");
  }
  std::string cut = c_text;
  strip_newline(cut);
  std::vector<char> buffer(c_text.begin(), c_text.end());
  buffer.push_back('\0');
  strip_newline(buffer.data());
  fuzz_check(cut == buffer.data(), "the two strip_newline differ");
  fuzz_check(cut.find_first_of("\r\n") == std::string::npos, "strip_newline left a line end");

  std::string path, description;
  bool has_word = source_list_words(text, path, description);
  fuzz_check(has_word == !path.empty(), "source_list_words result");

  std::string base = index_base_name(c_text.c_str());
  fuzz_check(base.size() <= 8 && c_text.compare(0, base.size(), base) == 0, "table base name");

  std::string marker;
  decode_separator(c_text.c_str(), marker);
}

bool is_white(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// The listed paths of LIST as the indexing pass reads them, in order;
// false when one of them is not a name this target makes.
bool listed_paths(std::string_view list, std::vector<std::string> &paths) {
  size_t at = 0;
  while (at < list.size()) {
    size_t end = list.find('\n', at);
    end = end == std::string_view::npos ? list.size() : end + 1;
    std::string_view line = list.substr(at, end - at);
    at = end;
    size_t start = 0;
    while (start < line.size() && is_white(line[start])) ++start;
    size_t stop = start;
    while (stop < line.size() && !is_white(line[stop])) ++stop;
    if (stop == start) continue;
    std::string path(line.substr(start, stop - start));
    unsigned char first = static_cast<unsigned char>(path[0]);
    if (first < LIST_END_MIN || first > LIST_END_MAX) break;
    if (path[0] != 't' || path.size() > MAX_PATH_BYTES) return false;
    for (char c : path)
      if (c < '!' || c > '~' || c == '/') return false;
    paths.push_back(path);
    if (paths.size() > MAX_LISTED) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  fuzz_enter_temp_dir("source_list");
  fuzz_quiet();
  fuzz_write_file(NOISE_FILE_NAME, "THE AND FOR WITH THAT FROM this\n");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  std::vector<std::string_view> parts =
      fuzz_split(std::string_view(reinterpret_cast<const char *>(data), size), "\n~~\n");
  for (std::string_view part : parts) check_helpers(std::string(part));
  if (parts.size() < 2) return 0;

  std::string separator(parts[0].substr(0, parts[0].find('\0')));
  std::string marker;
  if (separator.size() > static_cast<size_t>(SEPARATOR_MAX) ||
      decode_separator(separator.c_str(), marker) != separator_status::ok)
    return 0;
  std::vector<std::string> paths;
  if (!listed_paths(parts[1], paths)) return 0;

  fuzz_clear_dir({NOISE_FILE_NAME});
  journal_reset();
  build_state_reset();
  splitter_reset();
  titles_reset();
  index_writer_reset();
  fuzz_write_file(LIST_NAME, parts[1]);
  std::map<std::string, size_t> made;
  for (const std::string &path : paths) {
    if (made.count(path) != 0) continue;
    size_t part = 2 + made.size();
    made[path] = part;
    fuzz_write_file(path.c_str(), part < parts.size() ? parts[part] : std::string_view());
  }

  fuzz_check(run_indexer(LIST_NAME, separator.c_str(), INDEX_NAME) == 1, "build failed");
  fuzz_check(journal_open_count() == 0, "files left open");
  // Nothing given to read is lost.
  for (const auto &[path, part] : made) {
    std::string_view expected = part < parts.size() ? parts[part] : std::string_view();
    fuzz_check(fuzz_read_file(path.c_str()) == expected, "a listed file changed");
  }
  fuzz_check(fuzz_read_file(LIST_NAME) == parts[1], "the source list changed");
  return 0;
}
