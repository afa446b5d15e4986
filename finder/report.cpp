// Document lines, hit lines and the text line around a hit.
#include "finder/report.h"

#include "finder/text_hits.h"
#include "format/text_bytes.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <unordered_set>
#include <vector>

namespace {

constexpr const char UNKNOWN_PATH[] = "?";
constexpr const char UNKNOWN_LINE[] = "?";
constexpr unsigned char CONTROL_LAST = 31;
constexpr unsigned char DELETE_BYTE = 127;
constexpr unsigned char C1_FIRST = 0x80;
constexpr unsigned char C1_LAST = 0x9f;

// TEXT as it is to be printed on a stream that VISIBLE says is a terminal.
std::string shown(const std::string &text, bool visible, const report_options &options) {
  return visible ? report_visible(text, options.utf8) : text;
}

// The line of TEXT that holds byte ANCHOR, as report_line_at gives it.
std::string line_around(std::FILE *text, int64_t anchor) {
  if (anchor < 0) return "";
  int64_t start = anchor > REPORT_LINE_REACH ? anchor - REPORT_LINE_REACH : 0;
  std::string bytes(static_cast<size_t>(anchor - start) + REPORT_LINE_REACH + 1, '\0');
  if (std::fseek(text, static_cast<long>(start), SEEK_SET) != 0) return "";
  bytes.resize(std::fread(bytes.data(), 1, bytes.size(), text));
  size_t at = static_cast<size_t>(anchor - start);
  if (at >= bytes.size()) return "";
  size_t begin = at;
  while (begin > 0 && !text_line_end(bytes[begin - 1]) && at - begin < REPORT_LINE_REACH) begin--;
  size_t end = at;
  while (end < bytes.size() && !text_line_end(bytes[end]) && end - at < REPORT_LINE_REACH) end++;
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
      line_start_ = 0;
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
        line_start_ = at_ + (p - block) + 1;
      }
      at_ += static_cast<int64_t>(got);
    }
    return line_ends_ + 1;
  }

  // The 1-based byte column of OFFSET in its line, after line_of(OFFSET)
  // gave a line number.
  int64_t column_of(int64_t offset) const { return offset - line_start_ + 1; }

 private:
  std::FILE *text_;
  int64_t at_ = 0;          // bytes counted so far
  int64_t line_ends_ = 0;   // LF bytes among them
  int64_t line_start_ = 0;  // the offset after the last of them (0 for none)
};

// The text file of the documents printed, kept open with its line counter
// and the places of its hits while they follow one another in it
// (documents in order come from a file together, their hits ascending).
class text_cache {
 public:
  text_cache(const lookup_result &result, const report_options &options)
      : result_(result), options_(options) {}
  text_cache(const text_cache &) = delete;
  text_cache &operator=(const text_cache &) = delete;
  ~text_cache() { close(); }

  // Opens the text of DOCUMENT unless it is open; false when the table
  // names no file or it cannot be read (with a note on ERR for each
  // document).
  bool open(std::FILE *err, const lookup_document &document) {
    if (!document.in_table) return false;
    std::string path = report_text_path(options_.index_dir, document.path);
    if (text_.stream != nullptr && path == path_) return true;
    close();
    std::string error;
    if (!text_open(path, text_, error)) {
      std::fprintf(err, "wordfind: %s: cannot read the text file: %s\n",
                   shown(path, options_.visible_err, options_).c_str(), error.c_str());
      return false;
    }
    path_ = path;
    lines_ = std::make_unique<line_counter>(text_.stream);
    hits_ = std::make_unique<text_hits>(text_.stream, text_.size, options_.marker, result_.words);
    return true;
  }

  // Where each hit of DOCUMENT (its text open) stands: the offset of its
  // word, -1 when the text does not hold it there. True when the text is
  // as it was indexed as far as these hits show: no hit missing and the
  // text not modified after the index.
  bool place(const lookup_document &document, std::vector<int64_t> &offsets) {
    offsets.clear();
    bool same = !text_newer_than_index(text_, options_.index_time);
    for (const lookup_hit &hit : document.hits) {
      offsets.push_back(hits_->place(hit));
      if (offsets.back() < 0) same = false;
    }
    return same;
  }

  // The note on ERR that the open text changed since it was indexed, once
  // for each text however many of its documents show it.
  void note_changed(std::FILE *err) {
    if (!noted_.insert(path_).second) return;
    std::fprintf(err, "wordfind: %s: %s\n", shown(path_, options_.visible_err, options_).c_str(),
                 REPORT_TEXT_CHANGED);
  }

  std::FILE *stream() const { return text_.stream; }
  line_counter &lines() { return *lines_; }

 private:
  void close() {
    hits_.reset();
    lines_.reset();
    text_close(text_);
    path_.clear();
  }
  const lookup_result &result_;
  const report_options &options_;
  text_file text_;
  std::string path_;
  std::unique_ptr<line_counter> lines_;
  std::unique_ptr<text_hits> hits_;
  std::unordered_set<std::string> noted_;  // the texts noted as changed
};

std::string line_number_text(int64_t number) {
  return number > 0 ? std::to_string(number) : std::string(UNKNOWN_LINE);
}

// The hit lines of DOCUMENT: every hit its text shows where the index puts
// it, with the note when the text changed since it was indexed. False when
// the table names no file or its text cannot be read (a note on ERR), LINES
// then holding every hit with its position and word only.
bool document_lines(std::FILE *err, const lookup_result &result, const lookup_document &document,
                    text_cache &texts, std::vector<report_hit_line> &lines) {
  lines.clear();
  if (!texts.open(err, document)) {
    for (const lookup_hit &hit : document.hits) {
      lines.push_back({hit.position, result.words[hit.word], -1, -1, ""});
    }
    return false;
  }
  std::vector<int64_t> offsets;
  if (!texts.place(document, offsets)) texts.note_changed(err);
  // Line numbers counted in the order of the text (held hits come word by
  // word), so that the count runs through the text once.
  std::vector<size_t> order;
  for (size_t i = 0; i < offsets.size(); i++) {
    if (offsets[i] >= 0) order.push_back(i);
  }
  std::stable_sort(order.begin(), order.end(),
                   [&](size_t a, size_t b) { return offsets[a] < offsets[b]; });
  std::vector<int64_t> numbers(offsets.size(), -1), columns(offsets.size(), -1);
  for (size_t i : order) {
    numbers[i] = texts.lines().line_of(offsets[i]);
    if (numbers[i] > 0) columns[i] = texts.lines().column_of(offsets[i]);
  }
  for (size_t i = 0; i < document.hits.size(); i++) {
    if (offsets[i] < 0) continue;
    const lookup_hit &hit = document.hits[i];
    lines.push_back({hit.position, result.words[hit.word], numbers[i], columns[i],
                     line_around(texts.stream(), offsets[i])});
  }
  return true;
}

void print_hits(std::FILE *out, std::FILE *err, const lookup_result &result,
                const lookup_document &document, const report_options &options,
                text_cache &texts) {
  std::vector<report_hit_line> lines;
  bool read = document_lines(err, result, document, texts, lines);
  for (const report_hit_line &line : lines) {
    if (!read) {
      std::fprintf(out, "\t%u\t%s\t%s\n", line.position, UNKNOWN_LINE,
                   shown(line.word, options.visible_out, options).c_str());
      continue;
    }
    std::fprintf(out, "\t%u\t%s\t%s\t%s\n", line.position, line_number_text(line.number).c_str(),
                 shown(line.word, options.visible_out, options).c_str(),
                 shown(line.text, options.visible_out, options).c_str());
  }
}

// WORD as one word of a shell command line: as it is when it holds only
// bytes no shell treats specially, else in single quotes (a quote inside
// written as '\'').
std::string shell_quoted(const std::string &word) {
  bool plain = !word.empty();
  for (char c : word) {
    unsigned char b = static_cast<unsigned char>(c);
    if (!is_ascii_alnum(b) && std::strchr("_-./+,:@", c) == nullptr) plain = false;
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

std::string report_operand_path(const std::string &path) {
  if (!path.empty() && (path.front() == '-' || path.front() == '+')) return "./" + path;
  return path;
}

std::string report_text_path(const std::string &dir, const std::string &path) {
  if (dir.empty() || dir == "." || path.empty() || path.front() == '/') return path;
  return dir.back() == '/' ? dir + path : dir + "/" + path;
}

std::string report_line_at(std::FILE *text, int64_t anchor) { return line_around(text, anchor); }

void report_print_browse(std::FILE *out, std::FILE *err, const lookup_result &result,
                         const report_options &options) {
  text_cache texts(result, options);
  std::vector<int64_t> offsets;
  for (const lookup_document &document : result.documents) {
    if (!document.in_table) {
      std::fprintf(err, "wordfind: document %u: the table names no file for it\n",
                   document.number);
      continue;
    }
    if (document.hits.empty()) continue;
    std::string path = report_operand_path(report_text_path(options.index_dir, document.path));
    // At the first hit the text shows where the index puts it.
    size_t first = 0;
    int64_t number = -1;
    if (texts.open(err, document)) {
      if (!texts.place(document, offsets)) texts.note_changed(err);
      while (first < offsets.size() && offsets[first] < 0) first++;
      if (first < offsets.size()) {
        number = texts.lines().line_of(offsets[first]);
      } else {
        first = 0;
      }
    }
    const lookup_hit &hit = document.hits[first];
    std::string word(index_word_of_entry(result.words[hit.word]));
    std::string command = "browse ";
    if (number > 0) {
      command += '+';
      command += std::to_string(number);
      command += ' ';
    }
    command += "-p " + shell_quoted(word) + " " + shell_quoted(path);
    std::fprintf(out, "%s\n", shown(command, options.visible_out, options).c_str());
  }
}

void report_print(std::FILE *out, std::FILE *err, const lookup_result &result,
                  const report_options &options) {
  text_cache texts(result, options);
  for (const lookup_document &document : result.documents) {
    std::string path = document.in_table ? report_text_path(options.index_dir, document.path)
                                         : std::string(UNKNOWN_PATH);
    std::fprintf(out, "%u\t%s\t%zu\t%s\n", document.number,
                 shown(path, options.visible_out, options).c_str(), document.hits.size(),
                 shown(document.title, options.visible_out, options).c_str());
    if (options.show_lines) print_hits(out, err, result, document, options, texts);
  }
}

void report_each_document(std::FILE *err, const lookup_result &result,
                          const report_options &options, const report_document_visit &visit) {
  text_cache texts(result, options);
  std::vector<report_hit_line> lines;
  for (const lookup_document &document : result.documents) {
    bool read = false;
    if (options.show_lines) read = document_lines(err, result, document, texts, lines);
    visit(document, options.show_lines ? &lines : nullptr, read);
  }
}

void report_print_files(std::FILE *out, const lookup_result &result,
                        const report_options &options) {
  std::unordered_set<std::string> printed;
  for (const lookup_document &document : result.documents) {
    if (!document.in_table) continue;
    std::string path = report_text_path(options.index_dir, document.path);
    if (!printed.insert(path).second) continue;
    std::fprintf(out, "%s\n", shown(path, options.visible_out, options).c_str());
  }
}

void report_print_vimgrep(std::FILE *out, std::FILE *err, const lookup_result &result,
                          const report_options &options) {
  report_options with_lines = options;
  with_lines.show_lines = true;
  report_each_document(err, result, with_lines,
                       [&](const lookup_document &document,
                           const std::vector<report_hit_line> *lines, bool read) {
    if (!read) return;
    // In the order they stand in the text (hits of one stretch of the
    // index's positions come by word).
    std::vector<report_hit_line> in_order(*lines);
    std::stable_sort(in_order.begin(), in_order.end(), [](const auto &a, const auto &b) {
      return a.number != b.number ? a.number < b.number : a.column < b.column;
    });
    std::string path = shown(report_text_path(options.index_dir, document.path),
                             options.visible_out, options);
    for (const report_hit_line &line : in_order) {
      if (line.number <= 0) continue;
      std::fprintf(out, "%s:%lld:%lld:%s\n", path.c_str(), static_cast<long long>(line.number),
                   static_cast<long long>(line.column),
                   shown(line.text, options.visible_out, options).c_str());
    }
  });
}
