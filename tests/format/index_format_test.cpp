// The index format: base and file names, the entries of the index's own
// (document starts, DOCSTRT, the separator), postings and the table and
// section records, byte for byte.
#include "format/index_format.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The base is a prefix of at most eight characters, ending sooner at a character such as '.' or
// '-'. "ABCDEFG.H" gives seven because the dot comes first; ".X" and "-idx" leave an empty base.
TEST(index_base_name, cut_after_eight_then_before_first_other_character) {
  const std::pair<const char *, const char *> cases[] = {
      {"MY_INDEX1", "MY_INDEX"}, {"A.B", "A"},          {".X", ""},
      {"_IDX", "_IDX"},          {"idx", "idx"},        {"", ""},
      {"AB-CD", "AB"},           {"ABCDEFG.H", "ABCDEFG"}, {"ABCDEFGHIJKLMNOP", "ABCDEFGH"},
      {"-idx", ""},
  };
  for (const auto &[index_name, base] : cases) EXPECT_EQ(index_base_name(index_name), base) << index_name;
}

// Four names keep the whole index name, dot included, while the table and section use the base.
// MY_INDEX1 and MY_INDEX2 would therefore share MY_INDEX.tbl and MY_INDEX.sec.
TEST(index_names_of, whole_name_and_base_name) {
  index_names names = index_names_of("MY_INDEX1.X");
  EXPECT_EQ(names.alp, "MY_INDEX1.X.ALP");
  EXPECT_EQ(names.bin, "MY_INDEX1.X.BIN");
  EXPECT_EQ(names.tib, "MY_INDEX1.X.TIB");
  EXPECT_EQ(names.lgf, "MY_INDEX1.X.LGF");
  EXPECT_EQ(names.tbl, "MY_INDEX.tbl");
  EXPECT_EQ(names.sec, "MY_INDEX.sec");
  EXPECT_EQ(index_names_of("b", "/srv/").sec, "/srv/b.sec");
}

TEST(index_doc_start, word_and_number) {
  EXPECT_EQ(index_doc_start_word(1), "DSS00001");
  EXPECT_EQ(index_doc_start_word(65535), "DSS65535");
  EXPECT_EQ(index_doc_start_word(65536 + 7), "DSS00007");  // the low 16 bits
  // Exactly "DSS" and five digits are read; anything else gives -1. The reader has no 16-bit
  // limit: 99999 comes back although index_doc_start_word would not write it for a document.
  const std::pair<const char *, int64_t> numbers[] = {
      {"DSS00001", 1}, {"DSS65535", 65535}, {"DSS99999", 99999}, {"DSS1", -1},
      {"DSS00001X", -1}, {"DSS0000A", -1}, {"dss00001", -1}, {"XSS00001", -1}, {"", -1},
  };
  for (const auto &[word, number] : numbers) EXPECT_EQ(index_doc_start_number(word), number) << word;
  // A real document start also holds a posting of the document it names.
  EXPECT_EQ(index_doc_start_of("DSS00003", [](uint32_t d) { return d == 3; }), 3);
  // The spelling alone is not enough: a word in a text may look the same, so the lookup has the
  // last say.
  EXPECT_EQ(index_doc_start_of("DSS00003", [](uint32_t) { return false; }), -1);
  EXPECT_EQ(index_doc_start_of("DSS3", [](uint32_t) { return true; }), -1);
  // Every document start sorts within the region.
  EXPECT_LE(std::string(INDEX_DOC_START_FIRST), index_doc_start_word(0));
  EXPECT_LT(index_doc_start_word(99999), std::string(INDEX_DOC_START_END));
}

TEST(index_entries, docstrt_and_separator) {
  // The whole word is compared, so DOCSTRTS keeps its own entry. The two functions must stay
  // inverses.
  EXPECT_EQ(index_entry_of_word("DOCSTRT"), "@^@");
  EXPECT_EQ(index_entry_of_word("DOCSTRTS"), "DOCSTRTS");
  EXPECT_EQ(index_word_of_entry("@^@"), "DOCSTRT");
  EXPECT_EQ(index_word_of_entry("HARBOUR"), "HARBOUR");
  EXPECT_TRUE(index_is_separator_word("XQX###"));
  EXPECT_TRUE(index_is_separator_word("XQX"));  // an empty marker
  EXPECT_FALSE(index_is_separator_word("XQ"));
  EXPECT_FALSE(index_is_separator_word("AXQX"));
}

TEST(index_posting, document_and_held_position) {
  // 0x29 * 16 + 5 is 661; divided by 16 it gives 0x29 in the low half, with document 7 in the high
  // half.
  EXPECT_EQ(index_posting(7, 0x29 * 16 + 5), 0x00070029u);
  EXPECT_EQ(index_posting(65536 + 2, 0), 0x00020000u);          // the low 16 bits
  // 1048559 / 16 is 65534, the last position stored as itself; one byte further gives 65535, which
  // every later position shares.
  EXPECT_EQ(index_posting(1, 1048559), 0x0001fffeu);
  EXPECT_EQ(index_posting(1, 1048560), 0x0001ffffu);            // held from here on
  EXPECT_EQ(index_posting(1, 50000000), 0x0001ffffu);
  EXPECT_EQ(index_posting_document(0x0001ffffu), 1u);
  // The remainder of 5 is gone: positions come back as multiples of 16.
  EXPECT_EQ(index_posting_position(0x00070029u), 0x29u * 16);
  EXPECT_EQ(index_posting_position(0x0001ffffu), INDEX_POSITION_HELD);
  unsigned char bytes[INDEX_POSTING_BYTES];
  index_put_posting(0x00070029u, bytes);
  // The bytes run from low to high. The length of 4 is given because the literal holds zero bytes,
  // which would otherwise end the string early.
  EXPECT_EQ(std::string(reinterpret_cast<char *>(bytes), sizeof bytes), std::string("\x29\0\x07\0", 4));
  EXPECT_EQ(index_get_posting(bytes), 0x00070029u);
  EXPECT_EQ(index_posting_document(INDEX_SEPARATOR_POSTING), 1u);
  EXPECT_EQ(index_posting_position(INDEX_SEPARATOR_POSTING), 0u);
}

TEST(index_records, table_and_section_lines) {
  std::string table = index_table_line(1, "harbour.txt", "DEFAULT", "DEFAULT", "Harbour_log");
  EXPECT_EQ(table, "0000001 harbour.txt" + std::string(39, ' ') + "  DEFAULT     " + "  DEFAULT" +
                       std::string(43, ' ') + " Harbour_log" + std::string(89, ' ') +
                       " ENDLINE\r\n");
  // 7 + 1 + 50 + 2 + 12 + 2 + 50 + 1 + 100 + 10 for " ENDLINE" and the line end.
  EXPECT_EQ(table.size(), 235u);
  // A value longer than its field is written whole.
  EXPECT_EQ(index_table_line(2, std::string(60, 'n'), "C:", "\\d\\", "").size(), 245u);
  EXPECT_EQ(index_section_line(4, "orchard.txt"), "0000004  orchard.txt" + std::string(29, ' ') + "\r\n");
}

}  // namespace
