// The index format: every name, size and rule of the files a wordcat build
// leaves, which wordcat writes and wordfind (and quarry) read. The words of
// the texts are cut by format/word_cut.h.
//
// The floors of the whole kit, and which floor includes which, are drawn
// once, in README.md's "Layout".
// The format is the ground floor: it includes nothing but the standard
// library and the system's calls, and both programs link it.
//
// Files of index NAME, all in the folder the build ran in (BASE is NAME's
// base name, see index_base_name):
//   NAME.ALP  alphabetic index: one line per distinct entry, ascending in
//             unsigned byte order: the word left-aligned in
//             INDEX_ALP_WORD_WIDTH columns (a longer word runs on, so the
//             numbers are always the line's last 2 x INDEX_ALP_NUMBER_WIDTH
//             characters), the byte offset of its first posting in NAME.BIN
//             and the number of its postings, each left-aligned in
//             INDEX_ALP_NUMBER_WIDTH columns, CR LF ("%-20s%-10ld%-10ld\r\n").
//             INDEX_ALP_LINE_BYTES per line for a word below 20 characters.
//             An index without entries is the count 0 alone ("%-10ld\r\n").
//             The line is written and read by format/alp_line.h alone.
//   NAME.BIN  the postings of the entries, grouped by entry in .ALP order,
//             ascending within an entry; INDEX_POSTING_BYTES each, least
//             significant byte first; no header or trailer.
//   NAME.TIB  one title record of INDEX_TITLE_RECORD bytes per document
//             start, in document order: INDEX_TITLE_TEXT bytes of the text
//             from just after the document's first accepted word (filled
//             with INDEX_TITLE_FILL where the text ends), then the tail
//             INDEX_TITLE_TAIL (LF LF LF '*' NUL LF).
//   NAME.LGF  the merge log: the final merge's one summary line.
//   BASE.tbl  one table record per listed file (index_table_line).
//   BASE.sec  one section record per listed file (index_section_line).
//
// Entries besides the words of the texts:
//   "DSS%05u"  document start of document D (D's low 16 bits): its posting
//              is D's and the position of the document's first word. A real
//              one is recognised by its shape and a posting of the document
//              it names (index_doc_start_of); a text word of the same shape
//              stands in other documents.
//   "@^@"      the entry of the text word DOCSTRT.
//   "XQX" and the marker: the separator entry, once per build, with the
//              posting INDEX_SEPARATOR_POSTING.
//
// Posting: document << 16 | position / 16, the position half held at
// 0xFFFF from byte 0xFFFF * 16 of a text file on (positions are exact below
// 1 MiB; the document half is always the word's own). Documents count from
// 1 to INDEX_MAX_DOCUMENTS, so no posting names document 0.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// ---- file names ---------------------------------------------------------

constexpr char INDEX_ALP_SUFFIX[] = ".ALP";
constexpr char INDEX_BIN_SUFFIX[] = ".BIN";
constexpr char INDEX_TIB_SUFFIX[] = ".TIB";
constexpr char INDEX_LGF_SUFFIX[] = ".LGF";
constexpr char INDEX_TABLE_SUFFIX[] = ".tbl";
constexpr char INDEX_SECTION_SUFFIX[] = ".sec";
// The dotted-parts file (format/dotted_parts.h).
constexpr char INDEX_DOTTED_SUFFIX[] = ".DOT";
// Characters of the index name a base name keeps at most.
constexpr size_t INDEX_BASE_NAME_MAX = 8;

// The base name of the table and section files: NAME cut after its eighth
// character, then before its first character that is not an ASCII letter,
// digit or '_' (possibly empty, giving ".tbl").
std::string index_base_name(std::string_view name);

// The install mark of index NAME: NAME and this suffix (format/install_mark.h).
constexpr char INDEX_INSTALL_MARK_SUFFIX[] = ".tmp";

// The names of the files of index NAME, each put after PREFIX (a folder
// with its '/', or ""), and of its install mark; DOT the dotted-parts file.
struct index_names {
  std::string alp, bin, tib, tbl, lgf, sec, mark, dot;
};
index_names index_names_of(std::string_view name, std::string_view prefix = "");

// ---- alphabetic index ---------------------------------------------------

constexpr size_t INDEX_ALP_WORD_WIDTH = 20;
constexpr size_t INDEX_ALP_NUMBER_WIDTH = 10;
constexpr char INDEX_LINE_END[] = "\r\n";
constexpr int64_t INDEX_ALP_LINE_BYTES = INDEX_ALP_WORD_WIDTH + 2 * INDEX_ALP_NUMBER_WIDTH + 2;

// ---- postings -----------------------------------------------------------

constexpr int INDEX_POSTING_BYTES = 4;
constexpr int INDEX_DOCUMENT_SHIFT = 16;
constexpr uint32_t INDEX_LOW_16_BITS = 0xFFFF;
// Bytes of text per unit of a posting's position.
constexpr uint32_t INDEX_POSITION_UNIT = 16;
// The position a posting holds for every word from this byte of its file on.
constexpr uint32_t INDEX_POSITION_HELD = INDEX_LOW_16_BITS * INDEX_POSITION_UNIT;
// Documents a build may number (1..INDEX_MAX_DOCUMENTS).
constexpr int32_t INDEX_MAX_DOCUMENTS = 65535;

// The posting of a word of DOCUMENT at byte POSITION of its file.
inline uint32_t index_posting(uint32_t document, uint32_t position) {
  uint32_t units = position / INDEX_POSITION_UNIT;
  return (document & INDEX_LOW_16_BITS) << INDEX_DOCUMENT_SHIFT |
         (units < INDEX_LOW_16_BITS ? units : INDEX_LOW_16_BITS);
}

inline uint32_t index_posting_document(uint32_t posting) {
  return posting >> INDEX_DOCUMENT_SHIFT;
}

// The byte position a posting holds: a multiple of INDEX_POSITION_UNIT,
// INDEX_POSITION_HELD for every word from there on.
inline uint32_t index_posting_position(uint32_t posting) {
  return (posting & INDEX_LOW_16_BITS) * INDEX_POSITION_UNIT;
}

// A posting as it stands in .BIN, and back.
inline void index_put_posting(uint32_t posting, unsigned char *out) {
  for (int i = 0; i < INDEX_POSTING_BYTES; ++i) out[i] = static_cast<unsigned char>(posting >> (8 * i));
}
inline uint32_t index_get_posting(const unsigned char *bytes) {
  return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 |
         uint32_t(bytes[3]) << 24;
}

// ---- title records ------------------------------------------------------

constexpr int INDEX_TITLE_RECORD = 100;
constexpr int INDEX_TITLE_TEXT = 94;
constexpr char INDEX_TITLE_FILL = '*';
constexpr char INDEX_TITLE_TAIL[INDEX_TITLE_RECORD - INDEX_TITLE_TEXT] = {'\n', '\n', '\n',
                                                                          '*',  '\0', '\n'};

// ---- entries of the index's own -----------------------------------------

constexpr char INDEX_DOCSTRT_WORD[] = "DOCSTRT";
constexpr char INDEX_DOCSTRT_ENTRY[] = "@^@";
constexpr char INDEX_DOC_START_PREFIX[] = "DSS";
constexpr size_t INDEX_DOC_START_DIGITS = 5;
// Every document-start entry sorts at or after the first and before the
// second ("DSS0" and "DSS:", ':' following '9').
constexpr char INDEX_DOC_START_FIRST[] = "DSS0";
constexpr char INDEX_DOC_START_END[] = "DSS:";
constexpr char INDEX_SEPARATOR_PREFIX[] = "XQX";
// The separator entry's posting: document 1, position 0.
constexpr uint32_t INDEX_SEPARATOR_POSTING = 1u << INDEX_DOCUMENT_SHIFT;

// The document-start entry of DOCUMENT ("DSS%05u" of its low 16 bits) into
// OUT, which holds INDEX_DOC_START_ROOM bytes; returns its length.
constexpr size_t INDEX_DOC_START_ROOM = 16;
int index_doc_start_word(uint32_t document, char *out);
std::string index_doc_start_word(uint32_t document);

// The document number WORD names when it has the shape of a document-start
// entry ("DSS" and five digits), else -1.
int64_t index_doc_start_number(std::string_view word);

// The document entry WORD starts, or -1 when it is no document-start
// entry: it has the shape, and HOLDS(document) (one of the entry's postings
// belongs to the document the digits name) is true.
template <class Holds>
int64_t index_doc_start_of(std::string_view word, Holds &&holds) {
  int64_t number = index_doc_start_number(word);
  if (number < 0) return -1;
  return holds(static_cast<uint32_t>(number)) ? number : -1;
}

// WORD has the shape of the separator entry: "XQX" and the marker (which
// may be empty).
bool index_is_separator_word(std::string_view word);

// The entry a text word is filed under ("@^@" for DOCSTRT), and the text
// word an entry stands for.
std::string_view index_entry_of_word(std::string_view word);
std::string_view index_word_of_entry(std::string_view entry);

// ---- table and section records ------------------------------------------

// The drive or directory part of a listed path that has none.
constexpr char INDEX_PATH_PART_NONE[] = "DEFAULT";
// The last word of every table record.
constexpr char INDEX_TABLE_LINE_END[] = "ENDLINE";
// Field widths of the two records.
constexpr size_t INDEX_RECORD_NUMBER_WIDTH = 7;  // zero-filled
constexpr size_t INDEX_TABLE_NAME_WIDTH = 50;
constexpr size_t INDEX_TABLE_DRIVE_WIDTH = 12;
constexpr size_t INDEX_TABLE_DIRECTORY_WIDTH = 50;
constexpr size_t INDEX_TABLE_DESCRIPTION_WIDTH = 100;
constexpr size_t INDEX_SECTION_NAME_WIDTH = 40;

// The longest table record a reader takes (its line end included): a
// record grows past its 235 bytes only by a path (which the system limits
// to a few KiB) and a description longer than their columns; a longer line
// is damage, and reading stops there.
constexpr int64_t INDEX_TABLE_LINE_MAX = 1 << 20;

// The table record "%07ld %-50s  %-12s  %-50s %-100s ENDLINE\r\n" of a
// file's first document number, file-name part, drive part, directory part
// and description (235 bytes while the fields keep within their widths; a
// longer value is written whole and pushes the rest to the right).
std::string index_table_line(long first_document, std::string_view name, std::string_view drive,
                               std::string_view directory, std::string_view description);

// The section record "%07ld  %-40s\r\n" of first document number and
// file-name part.
std::string index_section_line(long first_document, std::string_view name);

// One table-file record.
struct index_table_record {
  int64_t first_document = 0;  // number of the file's first document
  std::string path;            // drive, directory and name joined again,
                               // "DEFAULT" parts left out: the path as listed
  std::string description;     // empty when the list gave none
};

// Parses LINE (a table line without its CR LF) into RECORD. Returns false
// when it does not have the number, the three path parts, at most one
// description word and the closing "ENDLINE".
bool index_parse_table_line(std::string_view line, index_table_record &record);
