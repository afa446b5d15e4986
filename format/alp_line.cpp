// The alphabetic index's entry line.
#include "format/alp_line.h"


// Builds, reads back and edits in place an index line made of a word followed by an offset and a
// count. The two numbers are found by counting back from the line's end, so the word may itself
// hold spaces or digits. Both parsers rest on one strict reader of a number field.
std::string index_alp_line(std::string_view word, long offset, long count) {
  char after[INDEX_ALP_AFTER_WORD_ROOM];
  char end[INDEX_ALP_NUMBER_ROOM];
  std::string line(word);
  line.append(after, index_alp_put_after_word(word.size(), offset, after));
  line.append(end, index_alp_put_count(count, end));
  return line;
}

void index_alp_raise_offset(char *line, size_t size, long by) {
  if (size < INDEX_ALP_NUMBERS_BYTES) return;
  char *field = line + size - INDEX_ALP_NUMBERS_BYTES;
  long offset = 0;
  for (size_t i = 0; i < INDEX_ALP_NUMBER_WIDTH && field[i] >= '0' && field[i] <= '9'; ++i)
    offset = offset * 10 + (field[i] - '0');
  char text[INDEX_ALP_NUMBER_ROOM];
  index_alp_put_number(offset + by, text);
  // Just the field's width is copied back, so the line keeps its length and the bytes after the
  // field stay as they were.
  std::memcpy(field, text, INDEX_ALP_NUMBER_WIDTH);
}

bool index_parse_number_field(std::string_view field, int64_t &value) {
  size_t digits = 0;
  value = 0;
  while (digits < field.size() && field[digits] >= '0' && field[digits] <= '9') {
    // Leading zeros use up this limit too.
    if (digits == INDEX_FIELD_DIGITS_MAX) return false;
    value = value * 10 + (field[digits] - '0');
    digits++;
  }
  if (digits == 0) return false;
  // Digits must come first and only spaces may follow: "12  " gives 12, while " 12" and "12 3"
  // fail.
  for (size_t i = digits; i < field.size(); i++) {
    if (field[i] != ' ') return false;
  }
  return true;
}

bool index_alp_parse(std::string_view line, index_alp_fields &fields) {
  constexpr size_t numbers = 2 * INDEX_ALP_NUMBER_WIDTH;
  if (line.size() <= numbers) return false;
  std::string_view word = line.substr(0, line.size() - numbers);
  while (!word.empty() && word.back() == ' ') word.remove_suffix(1);
  if (word.empty()) return false;
  for (char c : word) {
    if (static_cast<unsigned char>(c) < ' ') return false;
  }
  std::string_view offset = line.substr(line.size() - numbers, INDEX_ALP_NUMBER_WIDTH);
  std::string_view count = line.substr(line.size() - INDEX_ALP_NUMBER_WIDTH);
  // On failure fields.offset may already be overwritten, though fields.word is not.
  if (!index_parse_number_field(offset, fields.offset) ||
      !index_parse_number_field(count, fields.count)) {
    return false;
  }
  fields.word = word;
  return true;
}

bool index_alp_is_no_entries(std::string_view line) {
  int64_t count = 0;
  return index_parse_number_field(line, count) && count == 0;
}
