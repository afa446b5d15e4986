// Control bytes escaped for a terminal, words quoted for a shell.
#include "finder/escape.h"

#include "format/text_bytes.h"

#include <cstdint>
#include <cstring>

namespace {

// Rewrites text for a terminal or a command line. report_visible goes through the bytes, asking
// utf8_character whether a high byte begins a whole character and passing what a terminal would
// act on to append_escaped. The other two functions solve separate problems: '-' is plain to a
// shell, so "-x" leaves escape_shell_word unchanged, and only escape_operand_path keeps it from
// being read as an option.
constexpr unsigned char CONTROL_LAST = 31;
constexpr unsigned char DELETE_BYTE = 127;
constexpr unsigned char C1_FIRST = 0x80;
constexpr unsigned char C1_LAST = 0x9f;

// Length of the well-formed UTF-8 character at the start of TEXT (2 to 4
// bytes, no overlong form, no surrogate, at most U+10FFFF), 0 when there is
// none there; its code point in CODE.
size_t utf8_character(std::string_view text, uint32_t &code) {
  auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  if (text.empty()) return 0;
  unsigned char lead = byte(0);
  size_t length = 0;
  uint32_t least = 0;
  // 0xc0 and 0xc1 could only lead overlong forms, and 0xf5 upwards only codes past U+10FFFF, so
  // they return 0 like a stray continuation byte.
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
  // The lead byte does not settle this: e0 80 80 decodes to 0, below least, and ed a0 80 to the
  // surrogate U+D800.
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
      // With UTF8, c2 9b is U+009B and comes out as \xc2\x9b.
      for (size_t k = 0; k < length; k++) append_escaped(out, static_cast<unsigned char>(text[i + k]));
      i += length;
    } else {
      // No whole character starts here, so one byte is handled and the next is looked at afresh.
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

std::string escape_shell_word(const std::string &word) {
  // An empty word must become '' or the shell would drop the argument.
  bool plain = !word.empty();
  for (char c : word) {
    unsigned char b = static_cast<unsigned char>(c);
    if (!is_ascii_alnum(b) && std::strchr("_-./+,:@", c) == nullptr) plain = false;
  }
  if (plain) return word;
  std::string quoted = "'";
  for (char c : word) {
    if (c == '\'') {
      // Nothing can be escaped inside single quotes, so the quote is closed, an escaped one added
      // and the quoting reopened: it's becomes 'it'\''s'.
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  return quoted + "'";
}

std::string escape_operand_path(const std::string &path) {
  if (!path.empty() && (path.front() == '-' || path.front() == '+')) return "./" + path;
  return path;
}
