// The line of one entry of the alphabetic index (NAME.ALP), written and
// read here only: "%-20s%-10ld%-10ld\r\n" of the entry's word, the byte
// offset of its first posting in NAME.BIN and the number of its postings
// (format/index_format.h). A word of 20 characters or more runs on, so the
// two numbers are always the line's last 2 x INDEX_ALP_NUMBER_WIDTH
// characters before its CR LF. An index without entries is the one line of
// a count 0 ("%-10ld\r\n").
//
// A writer that learns an entry's count only after its postings writes the
// line in three pieces as they become known: the word itself, then
// index_alp_put_after_word, then index_alp_put_count.
#pragma once

#include "format/index_format.h"

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

// Room for any number piece, its line end included.
constexpr size_t INDEX_ALP_NUMBER_ROOM = INDEX_ALP_NUMBER_WIDTH + 24;
// Room for what follows a word of any length: its blanks and the offset.
constexpr size_t INDEX_ALP_AFTER_WORD_ROOM = INDEX_ALP_WORD_WIDTH + INDEX_ALP_NUMBER_ROOM;
// Bytes the two numbers and the line end take at the end of every line.
constexpr size_t INDEX_ALP_NUMBERS_BYTES = 2 * INDEX_ALP_NUMBER_WIDTH + sizeof INDEX_LINE_END - 1;

// "%-10ld" of VALUE into OUT (INDEX_ALP_NUMBER_ROOM bytes, no zero byte
// after it); its length (more than 10 only for a number that long).
inline size_t index_alp_put_number(long value, char *out) {
  auto [end, error] = std::to_chars(out, out + INDEX_ALP_NUMBER_ROOM, value);
  (void)error;  // the room holds any long
  size_t length = static_cast<size_t>(end - out);
  while (length < INDEX_ALP_NUMBER_WIDTH) out[length++] = ' ';
  return length;
}

// What follows a word of WORD_LENGTH bytes: the blanks up to
// INDEX_ALP_WORD_WIDTH and "%-10ld" of OFFSET, into OUT
// (INDEX_ALP_AFTER_WORD_ROOM bytes); its length.
inline size_t index_alp_put_after_word(size_t word_length, long offset, char *out) {
  size_t blanks = word_length < INDEX_ALP_WORD_WIDTH ? INDEX_ALP_WORD_WIDTH - word_length : 0;
  std::memset(out, ' ', blanks);
  return blanks + index_alp_put_number(offset, out + blanks);
}

// The end of an entry's line: "%-10ld" of COUNT and CR LF, into OUT
// (INDEX_ALP_NUMBER_ROOM bytes); its length. With COUNT 0 it is the whole
// line of an index without entries.
inline size_t index_alp_put_count(long count, char *out) {
  size_t length = index_alp_put_number(count, out);
  std::memcpy(out + length, INDEX_LINE_END, sizeof INDEX_LINE_END - 1);
  return length + sizeof INDEX_LINE_END - 1;
}

// The whole line of an entry.
std::string index_alp_line(std::string_view word, long offset, long count);

// Adds BY to the offset of LINE (SIZE bytes, a whole line with its CR LF,
// written with the offsets of a piece of the index that now stands further
// on). A line shorter than the two numbers and the line end is left alone.
void index_alp_raise_offset(char *line, size_t size, long by);

// The fields of an entry's line.
struct index_alp_fields {
  std::string_view word;  // trailing blanks removed
  int64_t offset = 0;
  int64_t count = 0;
};

// A number field of a record: 1 to INDEX_FIELD_DIGITS_MAX digits, then
// blanks only. False when FIELD is not one.
constexpr size_t INDEX_FIELD_DIGITS_MAX = 18;
bool index_parse_number_field(std::string_view field, int64_t &value);

// Reads LINE (an .ALP line without its CR LF) into FIELDS. False when the
// line is not an entry: no longer than the two numbers, a number field not
// digits followed by blanks, or a word that is empty or holds a control
// byte (the CR of two lines run together, for one).
bool index_alp_parse(std::string_view line, index_alp_fields &fields);

// LINE (without its CR LF) is the one line of an index without entries:
// the count 0.
bool index_alp_is_no_entries(std::string_view line);
