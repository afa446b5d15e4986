// dbstring: in-place operations on NUL-terminated byte strings in
// caller-owned buffers: centring and justifying in a field of fixed width,
// trimming, and finding blank-separated words.
//
// A word is a run of characters other than the blank (code 32); a tab belongs
// to a word. Trimming removes all white space (blank, tab, line feed,
// vertical tab, form feed, carriage return). Offsets count from 0, word
// numbers from 1; results that may find nothing give -1.
//
// State: none. Temporary copies come from the tagged allocator under the file
// name "dbstring" and the line tags below, pass through util_check_allocation
// (util_memory.h: out of memory runs the program's hook and ends it with
// status 99) and are freed before the operation returns.
#pragma once

#include <cstdint>

constexpr int16_t DBS_CENTER_ALLOC_LINE = 105;
constexpr int16_t DBS_CENTER_FREE_LINE = 116;
constexpr int16_t DBS_RIGHT_JUSTIFY_ALLOC_LINE = 320;
constexpr int16_t DBS_RIGHT_JUSTIFY_FREE_LINE = 331;
constexpr int16_t DBS_SQUEEZE_ALLOC_LINE = 459;
constexpr int16_t DBS_SQUEEZE_FREE_LINE = 481;

// ---- the operations the browser reaches -------------------------------------

// Trims BUFFER and centres it in a field of WIDTH characters padded with PAD;
// BUFFER[WIDTH] becomes NUL. An odd surplus of pad goes to the left; a text
// longer than WIDTH keeps its middle WIDTH characters, an odd excess cut from
// the left. Returns BUFFER, or nullptr (BUFFER untouched) when WIDTH is 0.
// REQUIRES: BUFFER holds at least WIDTH + 1 bytes.
char *dbs_center(char *buffer, uint16_t width, char pad);
// Sets the first COUNT bytes to CH and BUFFER[COUNT] to NUL. REQUIRES: COUNT + 1 bytes.
char *dbs_fill(char *buffer, uint16_t count, char ch);
// Removes white space at both ends; the rest starts at BUFFER[0].
char *dbs_trim(char *buffer);
// Offset of the first character of word N of TEXT, or -1 when there is no
// such word (N = 0 included). REQUIRES: TEXT shorter than 32,768 characters.
int16_t dbs_word_offset(const char *text, uint16_t n);
// Skips blanks from P (never past the NUL), then the word: the result is the
// blank after the word or the terminating NUL.
const char *dbs_next_word(const char *p);
// Offset of the first CH in TEXT, or -1; the NUL is never found.
int16_t dbs_index_of(const char *text, char ch);

// ---- further operations -----------------------------------------------------

// 1 when every character is a blank (an empty TEXT too), else 0.
int dbs_all_spaces(const char *text);
// 1 when every character is the digit 0 (an empty TEXT too), else 0.
int dbs_all_zeros(const char *text);
// Every FROM in TEXT becomes TO.
char *dbs_replace_char(char *text, char from, char to);
// Removes the characters of word N (the blanks after it stay); nullptr when
// there is no word N.
char *dbs_delete_word(char *text, uint16_t n);
// Removes the first COUNT characters; all of them when COUNT >= the length.
char *dbs_drop_left(char *text, uint16_t count);
// Replaces every occurrence of FIND, left to right, by REPLACEMENT; the search
// goes on after each inserted text. An empty FIND changes nothing.
// REQUIRES: TEXT has room for the result.
char *dbs_replace_all(char *text, const char *find, const char *replacement);
// Trims, cuts at WIDTH and pads on the right with PAD to WIDTH characters.
// nullptr (BUFFER untouched) when WIDTH is 0. REQUIRES: WIDTH + 1 bytes.
char *dbs_left_justify(char *buffer, uint16_t width, char pad);
// Trims and right-aligns in WIDTH characters, PAD in front; a longer text
// keeps its last WIDTH characters. nullptr (BUFFER untouched) when WIDTH is 0.
// REQUIRES: WIDTH + 1 bytes.
char *dbs_right_justify(char *buffer, uint16_t width, char pad);
// Occurrences of CH (0 for the NUL).
uint16_t dbs_count_char(const char *text, char ch);
// 1 when TEXT matches PATTERN, else 0: "*" any run (none included), "?" any
// one character, every other character itself, case-sensitive.
int dbs_match_wildcard(const char *pattern, const char *text);
// Trims, then replaces every run of blanks by COUNT copies of CH. nullptr
// (TEXT trimmed only) when the trimmed text is too long for a temporary copy,
// 65,535 characters or more. REQUIRES: TEXT has room for the result.
char *dbs_squeeze_spaces(char *text, uint16_t count, char ch);
// Copies into DESTINATION the COUNT words from word N on, with the blanks
// between them. Returns DESTINATION, or nullptr when there is no word N.
// REQUIRES: DESTINATION has room for them and their NUL.
char *dbs_copy_words(const char *text, uint16_t n, uint16_t count, char *destination);
// Length of word N, or -1 when there is none.
int16_t dbs_word_length(const char *text, uint16_t n);
// Number of words; 0 for an empty or white-space-only TEXT.
uint16_t dbs_word_count(const char *text);
// VALUE in decimal right-aligned with blanks in WIDTH characters; a longer
// number keeps its first WIDTH characters. REQUIRES: WIDTH + 1 bytes.
char *dbs_format_long(char *buffer, int32_t value, uint16_t width);
// The leading decimal number of TEXT (blanks, a sign, digits) as a 32-bit
// value; 0 when there is none; beyond the 32-bit range, the nearest limit.
int32_t dbs_to_long(const char *text);
