// Document lines, hit lines and the text line around a hit.
#include "finder/report.h"

#include "finder/block_reader.h"
#include "format/word_cut.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

constexpr const char UNKNOWN_PATH[] = "?";
constexpr unsigned char CONTROL_LAST = 31;
constexpr unsigned char DELETE_BYTE = 127;
constexpr unsigned char C1_FIRST = 0x80;
constexpr unsigned char C1_LAST = 0x9f;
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

// TEXT as it is to be printed on a stream that VISIBLE says is a terminal.
std::string shown(const std::string &text, bool visible, const report_options &options) {
  return visible ? report_visible(text, options.utf8) : text;
}

// The bytes of a text file from an offset on, as word_cut_next reads them.
struct file_cursor {
  static constexpr size_t BUFFER = 65536;
  std::FILE *text;
  std::string bytes;     // bytes[0..count) hold the text from offset BASE
  size_t count = 0;
  size_t index = 0;      // the next byte to take
  int64_t base = 0;
  int64_t position = 0;  // offset of the byte taken last

  file_cursor(std::FILE *file, int64_t from) : text(file), bytes(BUFFER, '\0'), base(from) {
    position = from > 0 ? from - 1 : 0;
    if (std::fseek(text, static_cast<long>(from), SEEK_SET) != 0) return;
    count = std::fread(bytes.data(), 1, BUFFER, text);
  }
  int take() {
    if (index == count) {
      if (count == 0) return WORD_CUT_END;
      // keep the last byte, which give_back may return
      bytes[0] = bytes[count - 1];
      base += static_cast<int64_t>(count - 1);
      size_t got = std::fread(bytes.data() + 1, 1, BUFFER - 1, text);
      if (got == 0) {
        count = 1;
        index = 1;
        return WORD_CUT_END;
      }
      count = got + 1;
      index = 1;
    }
    position = base + static_cast<int64_t>(index);
    return static_cast<unsigned char>(bytes[index++]);
  }
  void give_back() {
    if (index > 0) index--;
  }
};

// Word positions of the first WANTED occurrences of entry WORD whose
// position is INDEX_POSITION_HELD or later, cut from TEXT as wordcat cuts
// it. The cut starts at the line that holds that position.
std::vector<uint32_t> held_occurrences(std::FILE *text, std::string_view word, size_t wanted) {
  word = index_word_of_entry(word);
  std::vector<uint32_t> found;
  constexpr int64_t back_reach = 4096;  // how far back a line start is looked for
  int64_t from = INDEX_POSITION_HELD - back_reach;
  std::string before(static_cast<size_t>(back_reach), '\0');
  if (std::fseek(text, static_cast<long>(from), SEEK_SET) != 0) return found;
  before.resize(std::fread(before.data(), 1, before.size(), text));
  size_t lf = before.rfind('\n');
  if (lf != std::string::npos) from += static_cast<int64_t>(lf) + 1;
  file_cursor cursor(text, from);
  char cut[WORD_CUT_MAX + 1];
  int64_t position = 0;
  int length = 0;
  auto any = [](const char *, int) { return true; };
  while (found.size() < wanted && word_cut_next(cursor, nullptr, 0, cut, &position, &length, any)) {
    if (position >= INDEX_POSITION_HELD && word == std::string_view(cut, length)) {
      found.push_back(static_cast<uint32_t>(position));
    }
  }
  return found;
}

void print_hits(std::FILE *out, std::FILE *err, const lookup_result &result,
                const lookup_document &document, const report_options &options) {
  std::FILE *text = nullptr;
  if (document.in_table) {
    std::string path = report_text_path(options.index_dir, document.path);
    int64_t size = 0;
    std::string error;
    text = block_open_regular(path, size, error);
    if (text == nullptr) {
      std::fprintf(err, "wordfind: %s: cannot read the text file: %s\n",
                   shown(path, options.visible_err, options).c_str(), error.c_str());
    }
  }
  // Held positions stand for "at or beyond INDEX_POSITION_HELD": the hit
  // of held rank k is the k-th occurrence of its word from there on.
  uint32_t held_word = UINT32_MAX;
  std::vector<uint32_t> held;
  for (const lookup_hit &hit : document.hits) {
    const std::string &word = result.words[hit.word];
    std::fprintf(out, "\t%u\t%s", hit.position, shown(word, options.visible_out, options).c_str());
    if (text != nullptr) {
      uint32_t at = hit.position;
      if (hit.position == INDEX_POSITION_HELD) {
        if (hit.word != held_word) {
          held_word = hit.word;
          uint32_t last = hit.held_rank;
          for (const lookup_hit &other : document.hits) {
            if (other.word == hit.word && other.position == INDEX_POSITION_HELD) {
              last = std::max(last, other.held_rank);
            }
          }
          held = held_occurrences(text, word, last + 1);
        }
        if (hit.held_rank < held.size()) at = held[hit.held_rank];
      }
      std::string line = report_line_around(text, at, word);
      std::fprintf(out, "\t%s", shown(line, options.visible_out, options).c_str());
    }
    std::fputc('\n', out);
  }
  if (text != nullptr) std::fclose(text);
}

// Length of the well-formed UTF-8 character at the start of TEXT (2 to 4
// bytes, no overlong form, no surrogate, at most U+10FFFF), 0 when there is
// none there; its code point in CODE.
size_t utf8_character(std::string_view text, uint32_t &code) {
  auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  if (text.empty()) return 0;
  unsigned char lead = byte(0);
  size_t length = 0;
  uint32_t least = 0;
  if (lead >= 0xc2 && lead <= 0xdf) {
    length = 2;
    least = 0x80;
    code = lead & 0x1f;
  } else if (lead >= 0xe0 && lead <= 0xef) {
    length = 3;
    least = 0x800;
    code = lead & 0x0f;
  } else if (lead >= 0xf0 && lead <= 0xf4) {
    length = 4;
    least = 0x10000;
    code = lead & 0x07;
  } else {
    return 0;
  }
  if (text.size() < length) return 0;
  for (size_t i = 1; i < length; i++) {
    if ((byte(i) & 0xc0) != 0x80) return 0;
    code = code << 6 | (byte(i) & 0x3f);
  }
  if (code < least || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff)) return 0;
  return length;
}

void append_escaped(std::string &out, unsigned char c) {
  constexpr const char digits[] = "0123456789abcdef";
  out += "\\x";
  out += digits[c >> 4];
  out += digits[c & 0xf];
}

}  // namespace

std::string report_visible(std::string_view text, bool utf8) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c <= CONTROL_LAST || c == DELETE_BYTE) {
      append_escaped(out, c);
      i++;
      continue;
    }
    if (c < C1_FIRST) {
      out += static_cast<char>(c);
      i++;
      continue;
    }
    uint32_t code = 0;
    size_t length = utf8 ? utf8_character(text.substr(i), code) : 0;
    if (length > 0 && (code < C1_FIRST || code > C1_LAST)) {
      out.append(text, i, length);
      i += length;
    } else if (length > 0) {  // a C1 control in UTF-8
      for (size_t k = 0; k < length; k++) append_escaped(out, static_cast<unsigned char>(text[i + k]));
      i += length;
    } else {
      if (c <= C1_LAST) {
        append_escaped(out, c);
      } else {
        out += static_cast<char>(c);
      }
      i++;
    }
  }
  return out;
}

std::string report_text_path(const std::string &dir, const std::string &path) {
  if (dir.empty() || dir == "." || path.empty() || path.front() == '/') return path;
  return dir.back() == '/' ? dir + path : dir + "/" + path;
}

int64_t report_word_offset(std::FILE *text, uint32_t position, std::string_view word) {
  word = index_word_of_entry(word);
  if (word.empty()) return -1;
  std::string bytes(INDEX_POSITION_UNIT + 1 + word.size(), '\0');
  if (std::fseek(text, static_cast<long>(position), SEEK_SET) != 0) return -1;
  bytes.resize(std::fread(bytes.data(), 1, bytes.size(), text));
  // The word begins just after the byte the position was taken at, or at
  // the position itself at the start of the file.
  for (size_t at = position > 0 ? 1 : 0; at <= INDEX_POSITION_UNIT; at++) {
    if (word_at(bytes, at, word)) return static_cast<int64_t>(position) + static_cast<int64_t>(at);
  }
  return -1;
}

std::vector<uint32_t> report_held_positions(std::FILE *text, std::string_view word,
                                            size_t wanted) {
  return held_occurrences(text, word, wanted);
}

std::string report_line_around(std::FILE *text, uint32_t position, std::string_view word) {
  word = index_word_of_entry(word);
  int64_t start = position > REPORT_LINE_REACH ? position - REPORT_LINE_REACH : 0;
  int64_t length = (position - start) + INDEX_POSITION_UNIT + 1 + REPORT_LINE_REACH;
  std::string bytes(static_cast<size_t>(length), '\0');
  if (std::fseek(text, static_cast<long>(start), SEEK_SET) != 0) return "";
  bytes.resize(std::fread(bytes.data(), 1, bytes.size(), text));

  // The word begins just after the byte the position was taken at, or at
  // the position itself at the start of the file.
  size_t first = static_cast<size_t>(position - start) + (position > 0 ? 1 : 0);
  size_t last = static_cast<size_t>(position - start) + INDEX_POSITION_UNIT;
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
    std::fprintf(out, "%u\t%s\t%zu\t%s\n", document.number,
                 shown(path, options.visible_out, options).c_str(), document.hits.size(),
                 shown(document.title, options.visible_out, options).c_str());
    if (options.show_lines) print_hits(out, err, result, document, options);
  }
}
