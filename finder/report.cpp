// Document lines, hit lines and the text line around a hit.
#include "finder/report.h"

#include "finder/block_reader.h"
#include "format/word_cut.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr const char UNKNOWN_PATH[] = "?";
constexpr const char UNKNOWN_LINE[] = "?";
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

// A byte that continues a word of wordcat's (letters, digits, '_', '!').
bool is_word_byte(char c) {
  return is_alnum(static_cast<unsigned char>(c)) || c == '_' || c == '!';
}

// Where WORD begins in BYTES[FIRST..LAST]: the first place where it stands
// as a whole word (no word byte just before or after it), else the first
// where it stands at all (a piece of a word wordcat cut); npos when nowhere.
// A longer word that begins with WORD ("CATALOG" for "CAT") may stand in
// the same stretch before the hit's own word.
size_t find_word(const std::string &bytes, size_t first, size_t last, std::string_view word) {
  for (size_t at = first; at <= last; at++) {
    if (!word_at(bytes, at, word)) continue;
    size_t after = at + word.size();
    bool whole_before = at == 0 || !is_word_byte(bytes[at - 1]);
    bool whole_after = after >= bytes.size() || !is_word_byte(bytes[after]);
    if (whole_before && whole_after) return at;
  }
  for (size_t at = first; at <= last; at++) {
    if (word_at(bytes, at, word)) return at;
  }
  return std::string::npos;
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

// The line of TEXT that holds the hit at POSITION of entry WORD, as
// report_line_at has it; the word is taken after byte AFTER when it stands
// there too (-1: anywhere).
std::string line_at(std::FILE *text, uint32_t position, std::string_view word, int64_t after,
                    int64_t &anchor_offset) {
  anchor_offset = -1;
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
  // A second hit of the same word in the same stretch is the word's next
  // occurrence after AFTER there.
  size_t past = after >= start ? static_cast<size_t>(after - start) + 1 : 0;
  size_t anchor = std::string::npos;
  if (past > first && past <= last) anchor = find_word(bytes, past, last, word);
  if (anchor == std::string::npos) anchor = find_word(bytes, first, last, word);
  bool placed = anchor != std::string::npos;
  if (!placed) anchor = first;
  for (size_t at = first; at <= last && !placed; at++) {
    if (is_alnum(static_cast<unsigned char>(bytes[at]))) {
      anchor = at;
      placed = true;
    }
  }

  anchor_offset = start + static_cast<int64_t>(anchor);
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

// Line numbers of byte offsets of one text, counted as grep counts them (a
// line ends with each LF). Offsets asked in ascending order cost one pass
// over the text; an offset before the last one counts from the start again.
class line_counter {
 public:
  explicit line_counter(std::FILE *text) : text_(text) {}

  // The 1-based number of the line that holds byte OFFSET; -1 when the
  // text cannot be read up to it.
  int64_t line_of(int64_t offset) {
    if (offset < at_) {
      at_ = 0;
      line_ends_ = 0;
    }
    char block[65536];
    while (at_ < offset) {
      if (std::fseek(text_, static_cast<long>(at_), SEEK_SET) != 0) return -1;
      size_t wanted = static_cast<size_t>(std::min<int64_t>(offset - at_, sizeof block));
      size_t got = std::fread(block, 1, wanted, text_);
      if (got == 0) return -1;
      for (const char *p = block, *end = block + got;
           (p = static_cast<const char *>(std::memchr(p, '\n', static_cast<size_t>(end - p))));
           p++) {
        line_ends_++;
      }
      at_ += static_cast<int64_t>(got);
    }
    return line_ends_ + 1;
  }

 private:
  std::FILE *text_;
  int64_t at_ = 0;          // bytes counted so far
  int64_t line_ends_ = 0;   // LF bytes among them
};

// The text file of DOCUMENT opened for reading, or nullptr with a note on
// ERR (nullptr without one when the table names no file).
std::FILE *open_text(std::FILE *err, const lookup_document &document,
                     const report_options &options) {
  if (!document.in_table) return nullptr;
  std::string path = report_text_path(options.index_dir, document.path);
  int64_t size = 0;
  std::string error;
  std::FILE *text = block_open_regular(path, size, error);
  if (text == nullptr) {
    std::fprintf(err, "wordfind: %s: cannot read the text file: %s\n",
                 shown(path, options.visible_err, options).c_str(), error.c_str());
  }
  return text;
}

// Where each hit of one document stands in its text: held positions stand
// for "at or beyond INDEX_POSITION_HELD", and the hit of held rank k is
// the k-th occurrence of its word from there on.
class hit_places {
 public:
  hit_places(std::FILE *text, line_counter &lines, const lookup_result &result,
             const lookup_document &document)
      : text_(text), result_(result), document_(document), lines_(lines) {}

  // The line of HIT (LINE) and its number (NUMBER, -1 when not known).
  void place(const lookup_hit &hit, std::string &line, int64_t &number) {
    const std::string &word = result_.words[hit.word];
    uint32_t at = hit.position;
    if (hit.position == INDEX_POSITION_HELD) {
      if (hit.word != held_word_) {
        held_word_ = hit.word;
        uint32_t last = hit.held_rank;
        for (const lookup_hit &other : document_.hits) {
          if (other.word == hit.word && other.position == INDEX_POSITION_HELD) {
            last = std::max(last, other.held_rank);
          }
        }
        held_ = held_occurrences(text_, word, last + 1);
      }
      if (hit.held_rank < held_.size()) at = held_[hit.held_rank];
    }
    // Hits come sorted: the same word twice at one position is the word
    // twice in that stretch.
    bool again = at == last_at_ && hit.word == last_word_;
    int64_t anchor = -1;
    line = line_at(text_, at, word, again ? last_anchor_ : -1, anchor);
    number = anchor >= 0 ? lines_.line_of(anchor) : -1;
    last_at_ = at;
    last_word_ = hit.word;
    last_anchor_ = anchor;
  }

 private:
  std::FILE *text_;
  const lookup_result &result_;
  const lookup_document &document_;
  line_counter &lines_;
  uint32_t held_word_ = UINT32_MAX;
  std::vector<uint32_t> held_;
  uint32_t last_at_ = UINT32_MAX;    // the place and word of the hit placed last
  uint32_t last_word_ = UINT32_MAX;
  int64_t last_anchor_ = -1;         // and where its word was found
};

// The text file of the documents printed, kept open with its line counter
// while they follow one another in it (documents in order come from a file
// together, their hits ascending).
class text_cache {
 public:
  text_cache() = default;
  text_cache(const text_cache &) = delete;
  text_cache &operator=(const text_cache &) = delete;
  ~text_cache() { close(); }

  // The open text of DOCUMENT; nullptr when the table names no file or it
  // cannot be read (with a note on ERR for each document, open_text).
  std::FILE *text_of(std::FILE *err, const lookup_document &document,
                     const report_options &options) {
    if (!document.in_table) return nullptr;
    std::string path = report_text_path(options.index_dir, document.path);
    if (text_ != nullptr && path == path_) return text_;
    close();
    text_ = open_text(err, document, options);
    if (text_ != nullptr) {
      path_ = path;
      lines_ = std::make_unique<line_counter>(text_);
    }
    return text_;
  }
  line_counter &lines() { return *lines_; }

 private:
  void close() {
    if (text_ != nullptr) std::fclose(text_);
    text_ = nullptr;
    lines_.reset();
  }
  std::FILE *text_ = nullptr;
  std::string path_;
  std::unique_ptr<line_counter> lines_;
};

std::string line_number_text(int64_t number) {
  return number > 0 ? std::to_string(number) : std::string(UNKNOWN_LINE);
}

void print_hits(std::FILE *out, std::FILE *err, const lookup_result &result,
                const lookup_document &document, const report_options &options,
                text_cache &texts) {
  std::FILE *text = texts.text_of(err, document, options);
  if (text == nullptr) {
    for (const lookup_hit &hit : document.hits) {
      std::fprintf(out, "\t%u\t%s\t%s\n", hit.position, UNKNOWN_LINE,
                   shown(result.words[hit.word], options.visible_out, options).c_str());
    }
    return;
  }
  hit_places places(text, texts.lines(), result, document);
  for (const lookup_hit &hit : document.hits) {
    std::string line;
    int64_t number = -1;
    places.place(hit, line, number);
    std::fprintf(out, "\t%u\t%s\t%s\t%s\n", hit.position, line_number_text(number).c_str(),
                 shown(result.words[hit.word], options.visible_out, options).c_str(),
                 shown(line, options.visible_out, options).c_str());
  }
}

// WORD as one word of a shell command line: as it is when it holds only
// bytes no shell treats specially, else in single quotes (a quote inside
// written as '\'').
std::string shell_quoted(const std::string &word) {
  bool plain = !word.empty();
  for (char c : word) {
    unsigned char b = static_cast<unsigned char>(c);
    if (!is_alnum(b) && std::strchr("_-./+,:@", c) == nullptr) plain = false;
  }
  if (plain) return word;
  std::string quoted = "'";
  for (char c : word) {
    if (c == '\'') {
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  return quoted + "'";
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
  size_t at = find_word(bytes, position > 0 ? 1 : 0, INDEX_POSITION_UNIT, word);
  return at == std::string::npos ? -1 : static_cast<int64_t>(position) + static_cast<int64_t>(at);
}

std::vector<uint32_t> report_held_positions(std::FILE *text, std::string_view word,
                                            size_t wanted) {
  return held_occurrences(text, word, wanted);
}

std::string report_line_around(std::FILE *text, uint32_t position, std::string_view word) {
  int64_t anchor = -1;
  return report_line_at(text, position, word, anchor);
}

std::string report_line_at(std::FILE *text, uint32_t position, std::string_view word,
                           int64_t &anchor_offset) {
  return line_at(text, position, word, -1, anchor_offset);
}

void report_print_browse(std::FILE *out, std::FILE *err, const lookup_result &result,
                         const report_options &options) {
  text_cache texts;
  for (const lookup_document &document : result.documents) {
    if (!document.in_table) {
      std::fprintf(err, "wordfind: document %u: the table names no file for it\n",
                   document.number);
      continue;
    }
    if (document.hits.empty()) continue;
    std::string path = report_text_path(options.index_dir, document.path);
    // A path that begins with '-' would be taken for an option, one that
    // begins with '+' for a line number.
    if (!path.empty() && (path.front() == '-' || path.front() == '+')) path = "./" + path;
    const lookup_hit &hit = document.hits.front();
    std::string word(index_word_of_entry(result.words[hit.word]));
    std::string command = "browse ";
    std::FILE *text = texts.text_of(err, document, options);
    if (text != nullptr) {
      hit_places places(text, texts.lines(), result, document);
      std::string line;
      int64_t number = -1;
      places.place(hit, line, number);
      if (number > 0) {
        command += '+';
        command += std::to_string(number);
        command += ' ';
      }
    }
    command += "-p " + shell_quoted(word) + " " + shell_quoted(path);
    std::fprintf(out, "%s\n", shown(command, options.visible_out, options).c_str());
  }
}

void report_print(std::FILE *out, std::FILE *err, const lookup_result &result,
                  const report_options &options) {
  text_cache texts;
  for (const lookup_document &document : result.documents) {
    std::string path = document.in_table ? report_text_path(options.index_dir, document.path)
                                         : std::string(UNKNOWN_PATH);
    std::fprintf(out, "%u\t%s\t%zu\t%s\n", document.number,
                 shown(path, options.visible_out, options).c_str(), document.hits.size(),
                 shown(document.title, options.visible_out, options).c_str());
    if (options.show_lines) print_hits(out, err, result, document, options, texts);
  }
}
