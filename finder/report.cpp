// Document lines, hit lines and the text line around a hit.
#include "finder/report.h"

#include <cerrno>
#include <cstring>

namespace {

constexpr const char UNKNOWN_PATH[] = "?";
constexpr const char DOCSTRT_ENTRY[] = "@^@";
constexpr const char DOCSTRT_WORD[] = "DOCSTRT";
constexpr unsigned char CONTROL_LAST = 31;
constexpr unsigned char DELETE_BYTE = 127;
constexpr char END_OF_TEXT = 26;  // Ctrl-Z ends a text file

bool is_alnum(unsigned char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

unsigned char fold(unsigned char c) { return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c; }

bool is_line_end(char c) { return c == '\n' || c == '\r' || c == END_OF_TEXT; }

// WORD stands at AT in BYTES, letter case ignored.
bool word_at(const std::string &bytes, size_t at, std::string_view word) {
  if (word.empty() || at + word.size() > bytes.size()) return false;
  for (size_t i = 0; i < word.size(); i++) {
    if (fold(static_cast<unsigned char>(bytes[at + i])) != static_cast<unsigned char>(word[i])) {
      return false;
    }
  }
  return true;
}

void print_hits(std::FILE *out, std::FILE *err, const lookup_result &result,
                const lookup_document &document, const report_options &options) {
  std::FILE *text = nullptr;
  if (document.in_table) {
    std::string path = report_text_path(options.index_dir, document.path);
    text = std::fopen(path.c_str(), "rb");
    if (text == nullptr) {
      std::fprintf(err, "wordfind: %s: cannot read the text file: %s\n", path.c_str(),
                   std::strerror(errno));
    }
  }
  for (const lookup_hit &hit : document.hits) {
    const std::string &word = result.words[hit.word];
    std::fprintf(out, "\t%u\t%s", hit.position, word.c_str());
    if (text != nullptr) {
      std::fprintf(out, "\t%s", report_line_around(text, hit.position, word).c_str());
    }
    std::fputc('\n', out);
  }
  if (text != nullptr) std::fclose(text);
}

}  // namespace

std::string report_text_path(const std::string &dir, const std::string &path) {
  if (dir.empty() || dir == "." || path.empty() || path.front() == '/') return path;
  return dir.back() == '/' ? dir + path : dir + "/" + path;
}

std::string report_line_around(std::FILE *text, uint32_t position, std::string_view word) {
  if (word == DOCSTRT_ENTRY) word = DOCSTRT_WORD;
  int64_t start = position > REPORT_LINE_REACH ? position - REPORT_LINE_REACH : 0;
  int64_t length = (position - start) + LOOKUP_POSITION_UNIT + 1 + REPORT_LINE_REACH;
  std::string bytes(static_cast<size_t>(length), '\0');
  if (std::fseek(text, static_cast<long>(start), SEEK_SET) != 0) return "";
  bytes.resize(std::fread(bytes.data(), 1, bytes.size(), text));

  // The word begins just after the byte the position was taken at, or at
  // the position itself at the start of the file.
  size_t first = static_cast<size_t>(position - start) + (position > 0 ? 1 : 0);
  size_t last = static_cast<size_t>(position - start) + LOOKUP_POSITION_UNIT;
  if (first >= bytes.size()) return "";
  if (last >= bytes.size()) last = bytes.size() - 1;
  size_t anchor = first;
  bool placed = false;
  for (size_t at = first; at <= last && !placed; at++) {
    if (word_at(bytes, at, word)) {
      anchor = at;
      placed = true;
    }
  }
  for (size_t at = first; at <= last && !placed; at++) {
    if (is_alnum(static_cast<unsigned char>(bytes[at]))) {
      anchor = at;
      placed = true;
    }
  }

  size_t begin = anchor;
  while (begin > 0 && !is_line_end(bytes[begin - 1]) && anchor - begin < REPORT_LINE_REACH) {
    begin--;
  }
  size_t end = anchor;
  while (end < bytes.size() && !is_line_end(bytes[end]) && end - anchor < REPORT_LINE_REACH) {
    end++;
  }
  std::string line = bytes.substr(begin, end - begin);
  for (char &c : line) {
    unsigned char b = static_cast<unsigned char>(c);
    if (b <= CONTROL_LAST || b == DELETE_BYTE) c = ' ';
  }
  size_t lead = line.find_first_not_of(' ');
  if (lead == std::string::npos) return "";
  line.erase(0, lead);
  line.erase(line.find_last_not_of(' ') + 1);
  return line;
}

void report_print(std::FILE *out, std::FILE *err, const lookup_result &result,
                  const report_options &options) {
  for (const lookup_document &document : result.documents) {
    std::string path = document.in_table ? report_text_path(options.index_dir, document.path)
                                         : std::string(UNKNOWN_PATH);
    std::fprintf(out, "%u\t%s\t%zu\t%s\n", document.number, path.c_str(), document.hits.size(),
                 document.title.c_str());
    if (options.show_lines) print_hits(out, err, result, document, options);
  }
}
