// Fuzz target: the string utilities, dbstring (dbs_*) and the kit's text_*
// operations, over arbitrary texts. Every operation works on a heap copy of
// exactly the room its contract asks for, so a byte written or read beyond
// it is caught; a few results are checked against plain models (replace,
// squeeze, wildcard match, case-blind find, word count, field widths).
//
// Input: a header of WIDTH (2 bytes), N (2 bytes), COUNT (1 byte), CH (1
// byte), PAD (1 byte), then up to three texts separated by zero bytes: TEXT,
// OTHER (the text found, inserted or matched as a pattern) and REPLACEMENT.
#include "ui/kit/kit.h"
#include "ui/util/dbstring.h"
#include "fuzz/fuzz_support.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr size_t TEXT_MAX = 32767;  // dbs_word_offset takes texts shorter than 32,768

bool is_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// A heap buffer of exactly ROOM bytes (at least TEXT's length + 1) holding
// TEXT; the bytes past TEXT's NUL are left unset, as a caller's would be.
struct buffer {
  std::unique_ptr<char[]> bytes;
  buffer(const std::string &text, size_t room)
      : bytes(new char[std::max(room, text.size() + 1)]) {
    std::memcpy(bytes.get(), text.c_str(), text.size() + 1);
  }
  char *get() { return bytes.get(); }
};

std::string trimmed(const std::string &s) {
  size_t first = 0, last = s.size();
  while (first < last && is_space(s[first])) ++first;
  while (last > first && is_space(s[last - 1])) --last;
  return s.substr(first, last - first);
}

std::string replaced(const std::string &s, const std::string &find, const std::string &with) {
  if (find.empty()) return s;
  std::string out;
  size_t at = 0;
  for (size_t hit; (hit = s.find(find, at)) != std::string::npos; at = hit + find.size())
    out += s.substr(at, hit - at) + with;
  return out + s.substr(at);
}

std::string squeezed(const std::string &s, size_t count, char ch) {
  std::string t = trimmed(s), out;
  for (size_t i = 0; i < t.size();) {
    if (t[i] == ' ') {
      out.append(count, ch);
      while (i < t.size() && t[i] == ' ') ++i;
    } else {
      out += t[i++];
    }
  }
  return out;
}

// '*' any run, '?' any one character: the table of which pattern prefixes
// match which text prefixes.
bool wildcard_model(const std::string &p, const std::string &t) {
  std::vector<std::vector<char>> m(p.size() + 1, std::vector<char>(t.size() + 1, 0));
  m[0][0] = 1;
  for (size_t i = 1; i <= p.size(); ++i) {
    for (size_t j = 0; j <= t.size(); ++j) {
      if (p[i - 1] == '*')
        m[i][j] = m[i - 1][j] || (j > 0 && m[i][j - 1]);
      else
        m[i][j] = j > 0 && m[i - 1][j - 1] && (p[i - 1] == '?' || p[i - 1] == t[j - 1]);
    }
  }
  return m[p.size()][t.size()] != 0;
}

char fold(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

size_t find_nocase_model(const std::string &needle, const std::string &text) {
  for (size_t start = 0; start + needle.size() <= text.size(); ++start) {
    size_t i = 0;
    while (i < needle.size() && fold(text[start + i]) == fold(needle[i])) ++i;
    if (i == needle.size()) return start;
  }
  return std::string::npos;
}

size_t word_count_model(const std::string &s) {
  if (trimmed(s).empty()) return 0;
  size_t words = 0;
  for (size_t i = 0; i < s.size(); ++i)
    if (s[i] != ' ' && (i == 0 || s[i - 1] == ' ')) ++words;
  return words;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  std::string_view in(reinterpret_cast<const char *>(data), size);
  uint16_t width = static_cast<uint16_t>(fuzz_take(in, 2));
  uint16_t n = static_cast<uint16_t>(fuzz_take(in, 2));
  uint16_t count = static_cast<uint16_t>(fuzz_take(in, 1));
  char ch = static_cast<char>(fuzz_take(in, 1));
  char pad = static_cast<char>(fuzz_take(in, 1));
  std::vector<std::string_view> parts = fuzz_split(in, std::string_view("\0", 1));
  std::string text(parts[0].substr(0, TEXT_MAX));
  std::string other(parts.size() > 1 ? parts[1].substr(0, TEXT_MAX) : "");
  std::string replacement(parts.size() > 2 ? parts[2].substr(0, TEXT_MAX) : "");
  const size_t length = text.size();

  // ---- dbstring: fields ----
  {
    buffer b(text, size_t{width} + 1);
    char *r = dbs_center(b.get(), width, pad);
    fuzz_check((r == nullptr) == (width == 0), "dbs_center result");
    if (r != nullptr && pad != '\0') fuzz_check(std::strlen(r) == width, "dbs_center width");
  }
  for (auto justify : {dbs_left_justify, dbs_right_justify}) {
    buffer b(text, size_t{width} + 1);
    char *r = justify(b.get(), width, pad);
    fuzz_check((r == nullptr) == (width == 0), "dbs_*_justify result");
    if (r != nullptr && pad != '\0') fuzz_check(std::strlen(r) == width, "dbs_*_justify width");
  }
  {
    buffer b("", size_t{count} + 1);
    dbs_fill(b.get(), count, ch);
    buffer t(text, 0);
    fuzz_check(dbs_trim(t.get()) == trimmed(text), "dbs_trim");
    buffer f(text, size_t{width} + 1);
    dbs_format_long(f.get(), static_cast<int32_t>(std::strtol(text.c_str(), nullptr, 10)), width);
    fuzz_check(std::strlen(f.get()) == width, "dbs_format_long width");
  }

  // ---- dbstring: words and characters ----
  {
    int16_t offset = dbs_word_offset(text.c_str(), n);
    fuzz_check(offset >= -1 && offset < static_cast<int>(length), "dbs_word_offset range");
    const char *next = dbs_next_word(text.c_str());
    fuzz_check(next >= text.c_str() && next <= text.c_str() + length, "dbs_next_word range");
    int16_t index = dbs_index_of(text.c_str(), ch);
    fuzz_check(index == (ch == '\0' || text.find(ch) == std::string::npos
                             ? -1
                             : static_cast<int16_t>(text.find(ch))),
               "dbs_index_of");
    dbs_all_spaces(text.c_str());
    dbs_all_zeros(text.c_str());
    dbs_count_char(text.c_str(), ch);
    dbs_word_length(text.c_str(), n);
    fuzz_check(dbs_word_count(text.c_str()) == word_count_model(text), "dbs_word_count");
    dbs_to_long(text.c_str());

    buffer r(text, 0);
    dbs_replace_char(r.get(), ch, pad);
    buffer d(text, 0);
    dbs_delete_word(d.get(), n);
    buffer l(text, 0);
    dbs_drop_left(l.get(), count);
    fuzz_check(std::string(l.get()) == (count >= length ? "" : text.substr(count)),
               "dbs_drop_left");
    buffer c("", length + 1);
    dbs_copy_words(text.c_str(), n, count, c.get());
  }

  // ---- dbstring: texts that grow ----
  {
    std::string expected = replaced(text, other, replacement);
    buffer b(text, expected.size() + 1);
    dbs_replace_all(b.get(), other.c_str(), replacement.c_str());
    fuzz_check(expected == b.get(), "dbs_replace_all");
  }
  if (ch != '\0') {
    std::string expected = squeezed(text, count, ch);
    buffer b(text, expected.size() + 1);
    fuzz_check(dbs_squeeze_spaces(b.get(), count, ch) != nullptr && expected == b.get(),
               "dbs_squeeze_spaces");
  }
  fuzz_check(dbs_match_wildcard(other.c_str(), text.c_str()) ==
                 (wildcard_model(other, text) ? 1 : 0),
             "dbs_match_wildcard");

  // ---- kit text operations ----
  {
    int set_to = static_cast<int16_t>(width) % 4096;
    buffer b(text, static_cast<size_t>(std::max(set_to, 0)) + 1);
    text_set_length(b.get(), set_to);
    fuzz_check(std::strlen(b.get()) == static_cast<size_t>(std::max(set_to, 0)),
               "text_set_length");
    buffer r(text, 0);
    text_trim_right(r.get());
    buffer l(text, 0);
    text_trim_left(l.get());
    size_t first = 0;
    while (first < length && is_space(text[first])) ++first;
    fuzz_check(text.substr(first) == l.get(), "text_trim_left");
    buffer j(text, 0);
    text_right_justify(j.get());
    fuzz_check(std::strlen(j.get()) == length, "text_right_justify length");
    buffer i(text, length + other.size() + 1);
    text_insert(i.get(), other.c_str(), static_cast<int16_t>(n));
    fuzz_check(std::strlen(i.get()) == length + other.size(), "text_insert length");
    fuzz_check(text_is_blank(text.c_str()) == trimmed(text).empty(), "text_is_blank");
    const char *found = text_find_nocase(other.c_str(), text.c_str());
    size_t model = find_nocase_model(other, text);
    fuzz_check(found == (model == std::string::npos ? nullptr : text.c_str() + model),
               "text_find_nocase");
  }
  return 0;
}
