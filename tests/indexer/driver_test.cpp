// Driver: separator decodings and refusals, and what a refused run leaves.
#include "build_test_support.h"

#include "indexer/driver.h"

namespace {

using ::testing::HasSubstr;

// On a refusal the expected marker is empty.
struct separator_case {
  const char *name;
  const char *argument;
  separator_status status;
  std::string marker;
};

[[maybe_unused]] void PrintTo(const separator_case &c, std::ostream *os) { *os << c.name; }

constexpr separator_status OK = separator_status::ok;
constexpr separator_status QUOTED = separator_status::quoted;
constexpr separator_status OUT = separator_status::out_of_range;

// A leading backslash selects decimal codes; any other text is taken as it stands. Each number is
// clamped to 32 bits, then cut to its low 16: 65601 - 65536 is 65, an "A", but 4294967361 is
// clamped first and so refused instead of becoming 65. Codes 33 to 255 are accepted, and zero ends
// the marker without an error.
const separator_case separator_cases[] = {
    {"two_codes", "\\65\\66", OK, "AB"},
    {"text_after_digits_ignored", "\\65abc", OK, "A"},
    {"leading_zero", "\\065", OK, "A"},
    {"plus_sign", "\\+65", OK, "A"},
    {"leading_blank_skipped", "\\ 65", OK, "A"},
    {"blank_between_codes", "\\65 \\66", OK, "AB"},
    {"no_digits_is_zero", "\\abc", OK, ""},
    {"zero", "\\0", OK, ""},
    {"lone_backslash", "\\", OK, ""},
    {"zero_stops_decoding", "\\65\\0\\66", OK, "A"},
    {"lowest_code", "\\33", OK, "!"},
    {"highest_code", "\\255", OK, "\xff"},
    {"three_hashes", "\\35\\35\\35", OK, "###"},
    {"wraps_in_16_bits", "\\65601", OK, "A"},
    {"negative_wraps_in_16_bits", "\\-65471", OK, "A"},
    {"wraps_to_zero", "\\65536\\66", OK, ""},
    {"blank_code", "\\32", OUT, ""},
    {"above_a_byte", "\\256", OUT, ""},
    {"negative", "\\-5", OUT, ""},
    {"out_of_range_after_good_codes", "\\65\\66\\7", OUT, ""},
    // Clamped to 2147483647 first, whose low 16 bits are -1.
    {"beyond_32_bits", "\\2147483648", OUT, ""},
    {"far_beyond_32_bits", "\\4294967361", OUT, ""},
    // Clamped to -2147483648, whose low 16 bits are 0: the marker ends.
    {"far_below_32_bits", "\\-99999999999999999999\\65", OK, ""},
    {"plain_with_backslash", "abc\\65", OK, "abc\\65"},
    {"plain", "XXXXXXX", OK, "XXXXXXX"},
    {"plain_hashes", "###", OK, "###"},
    {"empty", "", OK, ""},
    {"leading_double_quote", "\"###\"", QUOTED, ""},
    {"double_quote_alone", "\"", QUOTED, ""},
    {"double_quote_later_is_plain", "a\"b", OK, "a\"b"},
    {"plain_with_blank", "AB 77", OUT, ""},
    {"plain_with_tab", "#\t#", OUT, ""},
    {"plain_with_line_feed", "AB\nCD", OUT, ""},
    {"plain_high_byte", "\xff#", OK, "\xff#"},
};

class separator_decoding : public ::testing::TestWithParam<separator_case> {};

TEST_P(separator_decoding, gives_marker_or_refusal) {
  const separator_case &c = GetParam();
  // The old value shows that a refusal empties the marker; "\65\66\7" must not leave "AB" behind.
  std::string marker = "stale";
  EXPECT_EQ(decode_separator(c.argument, marker), c.status);
  EXPECT_EQ(marker, c.marker);
}

INSTANTIATE_TEST_SUITE_P(separators, separator_decoding, ::testing::ValuesIn(separator_cases),
                         [](const auto &info) { return std::string(info.param.name); });

// A refused run, in a fresh working directory.
using driver_test = build_test::work_dir;

// Status 2 stands for a marker that is too long, status 1 for one that cannot be decoded.
struct refusal_case {
  const char *name;
  const char *separator;
  int status;
  const char *console;     // the console line of the refusal
  const char *error_log;   // "indxerr.log" afterwards; nullptr: not written
};

[[maybe_unused]] void PrintTo(const refusal_case &c, std::ostream *os) { *os << c.name; }

// The length is counted after decoding: the second row has twenty codes, 65 to 84, which make
// twenty letters. The split literals join into one string, so each blank in them counts.
const refusal_case refusal_cases[] = {
    {"too_long", "12345678901234567890", 2,
     "\n ERROR -- doc_sep_marker has more than 19 characters: no word could match it", nullptr},
    {"too_long_decoded", "\\65\\66\\67\\68\\69\\70\\71\\72\\73\\74\\75\\76\\77\\78\\79\\80\\81\\82\\83\\84", 2,
     "\n ERROR -- doc_sep_marker has more than 19 characters: no word could match it", nullptr},
    {"quoted", "\"x\"", 1, "\n" "DON'T quote document_separator_marker" " " " " " " " ",
     "\n21" "  " "DON'T quote document_separator_marker" "  " " " "  " " " " " "100"},
    {"out_of_range", "\\65\\32", 1,
     "\n" "Out of Range Character in Document Separator Parameter " " " "  " " " "  ",
     "\n7" "  " "Out of Range Character in Document Separator Parameter " "  " "  " "  " "  " " "
     "100"},
};

// driver_test already derives from ::testing::Test, so the parameter comes through
// WithParamInterface; TestWithParam would bring in a second Test base.
class run_refusal : public driver_test, public ::testing::WithParamInterface<refusal_case> {};

TEST_P(run_refusal, ends_before_anything_else_is_written) {
  const refusal_case &c = GetParam();
  // The run ends its process, so it is made in a child. The files it leaves stay in the working
  // directory, where the checks below find them. StrEq demands that the refusal is all the console
  // received.
  EXPECT_EXIT(
      {
        build_test::console_to_stderr();
        run_indexer("list", c.separator, "IDX");
      },
      ::testing::ExitedWithCode(c.status), ::testing::StrEq(c.console));
  // Even a refusal that writes the error log leaves no journal.
  EXPECT_FALSE(file_exists(JOURNAL_NAME));
  EXPECT_FALSE(file_exists("IDX.tbl"));
  if (c.error_log == nullptr) {
    EXPECT_FALSE(file_exists(ERROR_LOG_NAME));
  } else {
    EXPECT_EQ(read_file(ERROR_LOG_NAME), c.error_log);
  }
}

INSTANTIATE_TEST_SUITE_P(refusals, run_refusal, ::testing::ValuesIn(refusal_cases),
                         [](const auto &info) { return std::string(info.param.name); });

// Nineteen characters are the longest marker accepted; the twenty in refusal_cases are one too
// many. Reaching the missing source list shows that the separator check was passed.
TEST_F(driver_test, separator_of_19_characters_is_taken) {
  // The run goes on to the source list, which is missing: report 4.
  EXPECT_EXIT(
      {
        build_test::console_to_stderr();
        run_indexer("missing.lst", "1234567890123456789", "IDX");
      },
      ::testing::ExitedWithCode(1), HasSubstr("can't open list_of_files_file  missing.lst"));
}

}  // namespace
