// The parts of the dotted entries of the alphabetic index, sorted.
#include "indexer/dotted_parts.h"

#include "format/dotted_parts.h"
#include "format/index_format.h"
#include "indexer/build_state.h"
#include "indexer/index_files.h"
#include "indexer/reports.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// One line without its CR LF, compared as bytes.
using dotted_record = std::array<char, 2 * DOTTED_FIELD_WIDTH>;

// The entry word of an alphabetic-index line: up to its first blank.
std::string entry_of(const char *line) {
  size_t length = std::strcspn(line, " \r\n");
  return std::string(line, length);
}

}  // namespace

void write_dotted_parts(const char *index_name) {
  const index_names names = index_names_of(index_name);
  FILE *alp = open_index_file_unjournalled(names.alp, "rb");
  if (alp == nullptr) fail_console(reports::DOTTED_READ, names.alp.c_str());
  const std::string separator =
      std::string(INDEX_SEPARATOR_PREFIX) + std::string(g_build.marker).substr(0, WORD_CUT_MAX);
  std::vector<dotted_record> records;
  char line[256];
  while (std::fgets(line, sizeof line, alp) != nullptr) {
    std::string entry = entry_of(line);
    if (entry == separator) continue;
    for (const std::string &part : dotted_parts_of(entry)) {
      std::string text = dotted_line(part, entry);
      dotted_record record;
      std::memcpy(record.data(), text.data(), record.size());
      records.push_back(record);
    }
  }
  bool read = !std::ferror(alp);
  std::fclose(alp);
  if (!read) fail_console(reports::DOTTED_READ, names.alp.c_str());
  std::sort(records.begin(), records.end(), [](const dotted_record &a, const dotted_record &b) {
    return std::memcmp(a.data(), b.data(), a.size()) < 0;
  });
  FILE *dot = open_index_file_unjournalled(names.dot, "wb");
  if (dot == nullptr) fail_console(reports::DOTTED_WRITE, names.dot.c_str());
  bool written = true;
  for (const dotted_record &record : records) {
    written = written && std::fwrite(record.data(), 1, record.size(), dot) == record.size() &&
              std::fwrite("\r\n", 1, 2, dot) == 2;
  }
  if (std::fclose(dot) != 0 || !written) fail_console(reports::DOTTED_WRITE, names.dot.c_str());
}
