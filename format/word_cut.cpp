// The reading of UTF-8 characters by the word machine (word_cut.h). The
// general categories and the compatibility decompositions come from ICU,
// the Unicode library every distribution keeps current; the letters that
// decompose to nothing ASCII but have a plain ASCII spelling are the short
// list below.
//
// Code points below U+10000 (all 2- and 3-byte characters) are read through
// a table made a page at a time; the rarer 4-byte characters ask ICU each
// time.
#include "format/word_cut.h"

#include <unicode/uchar.h>
#include <unicode/unorm2.h>
#include <unicode/utf16.h>

#include <mutex>

namespace {

constexpr uint32_t TABLE_SIZE = 0x10000;

constexpr uint32_t packed(const char *letters) {
  uint32_t value = 0;
  int n = 0;
  for (; letters[n] != '\0'; ++n) value |= static_cast<uint32_t>(static_cast<unsigned char>(letters[n])) << (8 * n);
  return value | static_cast<uint32_t>(n) << 24;
}

constexpr uint32_t READ_AS_NOTHING = 0;
constexpr uint32_t READ_AS_BLANK = packed(" ");
constexpr uint32_t READ_AS_OTHER = 1u << 24 | WORD_CUT_OTHER_LETTER;

// Letters with an ASCII spelling that no decomposition gives.
struct spelled {
  uint32_t cp;
  const char *letters;
};
constexpr spelled SPELLED[] = {
    {0x00DF, "ss"}, {0x1E9E, "SS"}, {0x00E6, "ae"}, {0x00C6, "AE"}, {0x0153, "oe"},
    {0x0152, "OE"}, {0x00F8, "o"},  {0x00D8, "O"},  {0x0142, "l"},  {0x0141, "L"},
    {0x0111, "d"},  {0x0110, "D"},  {0x00F0, "d"},  {0x00D0, "D"},  {0x00FE, "th"},
    {0x00DE, "TH"}, {0x0131, "i"},
};

const char *spelling(uint32_t cp) {
  for (const spelled &s : SPELLED) {
    if (s.cp == cp) return s.letters;
  }
  return nullptr;
}

bool ascii_letter(uint32_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// The reading of CP as ICU tells its category and decomposition.
uint32_t reading_of(uint32_t cp) {
  UChar32 c = static_cast<UChar32>(cp);
  uint32_t category = U_GET_GC_MASK(c);
  if (category & U_GC_M_MASK) return READ_AS_NOTHING;
  if (category & U_GC_N_MASK) return READ_AS_OTHER;
  if ((category & U_GC_L_MASK) == 0) return READ_AS_BLANK;
  UErrorCode error = U_ZERO_ERROR;
  const UNormalizer2 *nfkd = unorm2_getNFKDInstance(&error);
  UChar in[2];
  int32_t in_length = 0;
  U16_APPEND_UNSAFE(in, in_length, c);
  constexpr int ROOM = 32;
  UChar out[ROOM];
  int32_t out_length = U_SUCCESS(error) ? unorm2_normalize(nfkd, in, in_length, out, ROOM, &error) : 0;
  if (U_FAILURE(error)) {
    out_length = 0;
    error = U_ZERO_ERROR;
  }
  std::string letters;
  for (int32_t i = 0; i < out_length;) {
    UChar32 d;
    U16_NEXT(out, i, out_length, d);
    if (U_GET_GC_MASK(d) & U_GC_M_MASK) continue;
    if (ascii_letter(static_cast<uint32_t>(d))) {
      letters.push_back(static_cast<char>(d));
    } else if (const char *s = spelling(static_cast<uint32_t>(d))) {
      letters += s;
    } else {
      return READ_AS_OTHER;
    }
  }
  if (out_length == 0) {
    // no decomposition was given: the letter itself
    if (const char *s = spelling(cp)) letters = s;
  }
  if (letters.empty() || letters.size() > static_cast<size_t>(WORD_CUT_READING_MAX)) return READ_AS_OTHER;
  return packed(letters.c_str());
}

// The readings of U+0000..U+FFFF (those below 128 unused), made a page of
// 256 code points at a time when a character of the page is first read, so
// that a text asks ICU once per page it touches (the quotes and dashes of
// U+2000..U+20FF, the accented letters of U+0000..U+01FF, ...).
constexpr uint32_t PAGE_BITS = 8;
constexpr uint32_t PAGES = TABLE_SIZE >> PAGE_BITS;
uint32_t readings[TABLE_SIZE];
std::once_flag page_made[PAGES];

void make_page(uint32_t page) {
  for (uint32_t cp = page << PAGE_BITS; cp < (page + 1) << PAGE_BITS; ++cp) {
    readings[cp] = (cp >= 0xD800 && cp < 0xE000) ? READ_AS_BLANK : reading_of(cp);
  }
}

}  // namespace

uint32_t word_cut_char_reading(uint32_t cp) {
  if (cp >= TABLE_SIZE) return reading_of(cp);
  uint32_t page = cp >> PAGE_BITS;
  std::call_once(page_made[page], make_page, page);
  return readings[cp];
}

std::string word_cut_utf8_text(std::string_view text) {
  const unsigned char *in = reinterpret_cast<const unsigned char *>(text.data());
  std::string out(2 * text.size(), '\0');
  int used = 0;
  int n = word_cut_utf8_read<int64_t>(in, static_cast<int>(text.size()), 0, false,
                                      reinterpret_cast<unsigned char *>(out.data()), nullptr, &used);
  out.resize(static_cast<size_t>(n));
  return out;
}
