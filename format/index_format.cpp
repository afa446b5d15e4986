// The index format's names and records.
#include "format/index_format.h"

#include "format/alp_line.h"
#include "format/text_bytes.h"

#include <charconv>
#include <cstdio>
#include <vector>

namespace {

// Builds and takes apart the text records, entry words and file names of an index, keeping no
// state between calls. The record writers join their fields through append_number and
// append_field, which pad but never cut, so an overlong value shifts the columns after it. For
// that reason index_parse_table_line goes by blanks instead of columns.
bool is_base_name_char(char c) { return is_ascii_alnum(static_cast<unsigned char>(c)) || c == '_'; }

// TEXT left-aligned in WIDTH columns ("%-Ns"): blanks after a shorter one,
// a longer one whole. Like "%s", it ends at a zero byte.
void append_field(std::string &out, std::string_view text, size_t width) {
  // Without a zero byte find gives npos, and substr then keeps the whole text.
  text = text.substr(0, text.find('\0'));
  out.append(text);
  if (text.size() < width) out.append(width - text.size(), ' ');
}

// "%0Nld" of NUMBER: its digits after zeros up to WIDTH, the sign first.
void append_number(std::string &out, long number, size_t width) {
  char digits[24];
  auto [end, error] = std::to_chars(digits, digits + sizeof digits, number);
  (void)error;
  std::string_view text(digits, static_cast<size_t>(end - digits));
  if (!text.empty() && text[0] == '-') {
    out.push_back('-');
    text.remove_prefix(1);
    // The sign takes one of the columns: -42 in width 7 becomes -000042.
    if (width > 0) --width;
  }
  if (text.size() < width) out.append(width - text.size(), '0');
  out.append(text);
}

}  // namespace

std::string index_base_name(std::string_view name) {
  // The cut comes before the scan: ARCHIVE2024 gives ARCHIVE2, and MY-NOTES gives MY.
  name = name.substr(0, INDEX_BASE_NAME_MAX);
  size_t keep = 0;
  while (keep < name.size() && is_base_name_char(name[keep])) ++keep;
  return std::string(name.substr(0, keep));
}

index_names index_names_of(std::string_view name, std::string_view prefix) {
  std::string whole = std::string(prefix).append(name);
  // The prefix goes on after the reduction, because its '/' would otherwise end the base name.
  std::string base = std::string(prefix).append(index_base_name(name));
  // These values fill index_names by position, so their order must stay that of its members.
  return {whole + INDEX_ALP_SUFFIX,   whole + INDEX_BIN_SUFFIX, whole + INDEX_TIB_SUFFIX,
          base + INDEX_TABLE_SUFFIX, whole + INDEX_LGF_SUFFIX, base + INDEX_SECTION_SUFFIX,
          whole + INDEX_INSTALL_MARK_SUFFIX, whole + INDEX_DOTTED_SUFFIX};
}

int index_doc_start_word(uint32_t document, char *out) {
  // The mask keeps the number within five digits, so the word has 8 characters and fits the room;
  // document 65537 gives DSS00001.
  return std::snprintf(out, INDEX_DOC_START_ROOM, "%s%05u", INDEX_DOC_START_PREFIX,
                       static_cast<unsigned>(document & INDEX_LOW_16_BITS));
}

std::string index_doc_start_word(uint32_t document) {
  char word[INDEX_DOC_START_ROOM];
  return std::string(word, static_cast<size_t>(index_doc_start_word(document, word)));
}

int64_t index_doc_start_number(std::string_view word) {
  constexpr size_t prefix = sizeof INDEX_DOC_START_PREFIX - 1;
  // The exact length also bounds the number at 99999, so the sum below cannot overflow. DSS00042
  // gives 42, DSS042 gives -1.
  if (word.size() != prefix + INDEX_DOC_START_DIGITS) return -1;
  if (word.substr(0, prefix) != INDEX_DOC_START_PREFIX) return -1;
  int64_t number = 0;
  for (size_t i = prefix; i < word.size(); ++i) {
    if (word[i] < '0' || word[i] > '9') return -1;
    number = number * 10 + (word[i] - '0');
  }
  return number;
}

bool index_is_separator_word(std::string_view word) {
  constexpr size_t prefix = sizeof INDEX_SEPARATOR_PREFIX - 1;
  return word.size() >= prefix && word.substr(0, prefix) == INDEX_SEPARATOR_PREFIX;
}

std::string_view index_entry_of_word(std::string_view word) {
  // The result is either a constant or the caller's own view, which lasts only as long as the
  // bytes behind it.
  return word == INDEX_DOCSTRT_WORD ? std::string_view(INDEX_DOCSTRT_ENTRY) : word;
}

std::string_view index_word_of_entry(std::string_view entry) {
  return entry == INDEX_DOCSTRT_ENTRY ? std::string_view(INDEX_DOCSTRT_WORD) : entry;
}

std::string index_table_line(long first_document, std::string_view name, std::string_view drive,
                             std::string_view directory, std::string_view description) {
  std::string line;
  append_number(line, first_document, INDEX_RECORD_NUMBER_WIDTH);
  line += ' ';
  append_field(line, name, INDEX_TABLE_NAME_WIDTH);
  line += "  ";
  append_field(line, drive, INDEX_TABLE_DRIVE_WIDTH);
  line += "  ";
  append_field(line, directory, INDEX_TABLE_DIRECTORY_WIDTH);
  line += ' ';
  // An empty description becomes blanks only, so the record reads back as five words instead of
  // six.
  append_field(line, description, INDEX_TABLE_DESCRIPTION_WIDTH);
  line += ' ';
  line += INDEX_TABLE_LINE_END;
  line += INDEX_LINE_END;
  return line;
}

std::string index_section_line(long first_document, std::string_view name) {
  std::string line;
  append_number(line, first_document, INDEX_RECORD_NUMBER_WIDTH);
  line += "  ";
  append_field(line, name, INDEX_SECTION_NAME_WIDTH);
  line += INDEX_LINE_END;
  return line;
}

namespace {

// Words of a table line: number, name, drive, directory, ENDLINE, and the
// description between the last two when the list gave one.
constexpr size_t TABLE_WORDS = 5;
constexpr size_t TABLE_WORDS_DESCRIBED = 6;

// Splits LINE at blanks into its words.
std::vector<std::string_view> blank_words(std::string_view line) {
  // The views point into LINE and are good only while its bytes are.
  std::vector<std::string_view> words;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && line[i] == ' ') i++;
    size_t start = i;
    while (i < line.size() && line[i] != ' ') i++;
    // After trailing blanks start stands at the end of the line, and this test keeps an empty word
    // out.
    if (i > start) words.push_back(line.substr(start, i - start));
  }
  return words;
}

}  // namespace

// RECORD is filled only after every check has passed, so a false result leaves it as it was.
bool index_parse_table_line(std::string_view line, index_table_record &record) {
  // A written record holds no zero byte: its values end at one.
  if (line.find('\0') != std::string_view::npos) return false;
  std::vector<std::string_view> words = blank_words(line);
  if (words.size() != TABLE_WORDS && words.size() != TABLE_WORDS_DESCRIBED) return false;
  if (words.back() != INDEX_TABLE_LINE_END) return false;
  int64_t first = 0;
  if (!index_parse_number_field(words[0], first)) return false;
  record.first_document = first;
  record.path.clear();
  // The record puts the name before drive and directory, but the path needs it last: words A.TXT,
  // C: and /DOC/ join to C:/DOC/A.TXT, and with DEFAULT for both parts only A.TXT remains.
  if (words[2] != INDEX_PATH_PART_NONE) record.path.append(words[2]);
  if (words[3] != INDEX_PATH_PART_NONE) record.path.append(words[3]);
  record.path.append(words[1]);
  // Of six words the fifth is the description; of five it is the closing word, so the description
  // is emptied, which also clears what a reused RECORD held.
  record.description.assign(words.size() == TABLE_WORDS_DESCRIBED ? words[TABLE_WORDS - 1]
                                                                   : std::string_view());
  return true;
}
