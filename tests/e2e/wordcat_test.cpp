// wordcat end to end: the command line, the refusals, and builds over small
// texts whose every output file is compared byte for byte with golden files
// or with bytes written out here from the file formats.
#include "faults_support.h"

#include <gmock/gmock.h>

#include <cstdio>
#include <map>

namespace {

using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::StartsWith;
using wordcat_e2e::golden;
using wordcat_e2e::index_of;
using wordcat_e2e::line_count;
using wordcat_e2e::masked_journal;
using wordcat_e2e::run_result;
using wordcat_e2e::wordcat_test;

// Runs the wordcat program on small inputs in a fresh directory and checks its exit status,
// console and the exact set and bytes of the files it leaves. Each test writes its list and texts
// with write_file, calls run, then reads the results back from the same directory. Expected bytes
// come from golden files or are built here, where index_of turns sorted "WORD posting" lines into
// the .ALP and .BIN contents. Two table-driven suites cover the worked examples, and one of them
// also holds a build partway to look at a run file that is gone by the end.
const std::string banner = std::string(24, '\n') + "\nQuarry Indexer  version 1.52";

// ---- command line -----------------------------------------------------------

TEST_F(wordcat_test, wrong_argument_counts_print_banner_and_usage) {
  // The two logs exist beforehand so that the checks at the end can show a wrong call neither
  // truncates nor appends to them.
  write_file("indxerr.log", "earlier errors");
  write_file("indxfile.log", "earlier journal");
  // The counts 0, 1, 2 and 4 lie on both sides of the three arguments a build takes.
  const std::vector<std::vector<std::string>> calls = {
      {}, {"list"}, {"list", "XXXXXXX"}, {"list", "XXXXXXX", "IDX", "extra"}};
  for (const auto &args : calls) {
    run_result r = run(args);
    EXPECT_EQ(r.status, 2) << args.size();
    EXPECT_EQ(r.console, golden("banner.txt") + golden("usage.txt")) << args.size();
    EXPECT_EQ(r.errors, "");
  }
  // Ties the golden file to the string spelled out above, which the marker length test uses
  // directly.
  EXPECT_EQ(golden("banner.txt"), banner);
  EXPECT_EQ(files(), (std::set<std::string>{"noise.wds", "indxerr.log", "indxfile.log"}));
  EXPECT_EQ(read_file("indxerr.log"), "earlier errors");
  EXPECT_EQ(read_file("indxfile.log"), "earlier journal");
}

TEST_F(wordcat_test, help_and_version) {
  run_result help = run({"--help"});
  EXPECT_EQ(help.status, 0);
  // Not the usage text of a wrong call: what the arguments really are.
  EXPECT_THAT(help.console, ::testing::StartsWith("Usage: wordcat [-q] [--progress] [-j N] [--bytes] [--] LIST MARKER NAME\n"));
  EXPECT_THAT(help.console, ::testing::HasSubstr("noise.wds"));
  EXPECT_THAT(help.console, ::testing::HasSubstr("the index name, any length"));
  EXPECT_THAT(help.console, ::testing::HasSubstr("such as none, matches no"));
  EXPECT_THAT(help.console, ::testing::Not(::testing::HasSubstr("8 letter or fewer")));
  run_result version = run({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.console, "wordcat 1.52\n");
  // Comparing the whole set shows that neither call created a log or an index file.
  EXPECT_EQ(files(), (std::set<std::string>{"noise.wds"}));
}

TEST_F(wordcat_test, out_of_range_codes_give_error_7) {
  write_file("list", "a.txt\r\n");
  write_file("a.txt", "some text\r\n");
  // 2147483648 is one more than a signed 32-bit integer can hold. In the last marker the code 65
  // is acceptable and the 1 after it is not, so a check of the first code alone would miss it.
  for (const char *separator : {"\\32", "\\256", "\\-5", "\\2147483648", "\\65\\1"}) {
    run_result r = run({"list", separator, "IDX"});
    EXPECT_EQ(r.status, 1) << separator;
    EXPECT_EQ(r.console, golden("error7/console")) << separator;
    // The loop reuses one directory, so this equality also requires each run to start the error
    // log afresh: appending to the log of the previous marker would double its contents.
    EXPECT_EQ(read_file("indxerr.log"), golden("error7/indxerr.log")) << separator;
    EXPECT_EQ(files(), (std::set<std::string>{"noise.wds", "list", "a.txt", "indxerr.log"}));
  }
}

TEST_F(wordcat_test, quoted_separator_gives_error_21) {
  write_file("list", "a.txt\r\n");
  // run starts the program with execv and no shell, so the quote characters reach wordcat as part
  // of the marker. The listed a.txt is deliberately absent: the refusal has to come before any
  // text is opened.
  run_result r = run({"list", "\"###\"", "IDX"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.console, golden("error21/console"));
  EXPECT_EQ(read_file("indxerr.log"), golden("error21/indxerr.log"));
  EXPECT_EQ(files(), (std::set<std::string>{"noise.wds", "list", "indxerr.log"}));
}

TEST_F(wordcat_test, separator_longer_than_19_is_refused_before_anything_is_written) {
  write_file("list", "a.txt\r\n");
  // The opening quote counts as well, which makes 21 characters. Status 2 and the missing
  // indxerr.log set this refusal apart from error 21, which exits with 1 and leaves that log.
  run_result r = run({"list", "\"12345678901234567890", "IDX"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.console, banner + "\n ERROR -- doc_sep_marker has more than 19 characters: "
                                "no word could match it");
  EXPECT_EQ(files(), (std::set<std::string>{"noise.wds", "list"}));
}

// The 19-character limit counts the marker as decoded, not as typed.
TEST_F(wordcat_test, backslash_marker_counted_as_decoded) {
  write_file("list", "a.txt\r\n");
  write_file("a.txt", "first part ABCDEFG second part\r\n");
  // Seven codes of three characters are 21 as typed, over the limit, but they decode to the 7
  // characters ABCDEFG. That word stands in the middle of a.txt, so it opens document 2, hence
  // DSS00002.
  run_result r = run({"list", "\\65\\66\\67\\68\\69\\70\\71", "IDX"});
  ASSERT_EQ(r.status, 0) << r.console;
  EXPECT_THAT(read_file("IDX.ALP"), ::testing::HasSubstr("DSS00002 "));
  EXPECT_THAT(read_file("IDX.ALP"), ::testing::HasSubstr("XQXABCDEFG "));
}

// A marker with a lower-case letter never matches a word (words are
// upper-cased first): every file stays one document, whatever x runs its
// text holds; XXXXXXX splits it at the word xxxxxxx.
TEST_F(wordcat_test, lower_case_marker_matches_no_word) {
  write_file("list", "a.txt\r\nb.txt\r\n");
  write_file("a.txt", "Fill in xxxxxxx and XXXXXXX, then Xxxxxxx or none and NONE.\r\n");
  write_file("b.txt", "xxxxxxx\r\nmore xxxxxxx none\r\n");
  for (const char *marker : {"none", "xxxxxxx"}) {
    run_result r = run({"list", marker, "IDX"});
    ASSERT_EQ(r.status, 0) << r.console;
    EXPECT_THAT(r.console, ::testing::HasSubstr("2 documents encountered")) << marker;
    // Each titled document takes 100 bytes in this file, so 200 means one title per text and no
    // split.
    EXPECT_EQ(read_file("IDX.TIB").size(), 200u) << marker;
  }
  run_result r = run({"list", "XXXXXXX", "IDX"});
  ASSERT_EQ(r.status, 0) << r.console;
  EXPECT_THAT(r.console, ::testing::Not(::testing::HasSubstr("2 documents encountered")));
}

TEST_F(wordcat_test, long_list_and_index_names_work) {
  const std::string list_name = std::string(150, 'l') + ".lst";
  // The name has 99 characters. The table and section files keep only the first eight, MY_INDEX,
  // so the 1 after them must not show up in their names.
  const std::string index_name = "MY_INDEX1" + std::string(90, 'i');
  write_file(list_name, "cat.txt\r\n");
  write_file("cat.txt", "The cat sat.\r\n");
  run_result r = run({list_name, "XXXXXXX", index_name});
  ASSERT_EQ(r.status, 0) << r.console;
  // The table and section files take the base name, the others the whole name.
  EXPECT_EQ(read_file("MY_INDEX.tbl"), golden("cat_sat/IDX.tbl"));
  EXPECT_EQ(read_file("MY_INDEX.sec"), golden("cat_sat/IDX.sec"));
  EXPECT_EQ(read_file(index_name + ".ALP"), golden("cat_sat/IDX.ALP"));
  EXPECT_EQ(read_file(index_name + ".BIN"), golden("cat_sat/IDX.BIN"));
  EXPECT_EQ(read_file(index_name + ".TIB"), golden("cat_sat/IDX.TIB"));
  EXPECT_EQ(read_file(index_name + ".LGF"), golden("cat_sat/IDX.LGF"));
}

// ---- worked examples with golden files --------------------------------------

struct example_case {
  // Also the test's name suffix, so it must be unique in the table and made of letters, digits and
  // underscores.
  const char *name;  // folder of tests/e2e/golden
  const char *marker;
  const char *text_name;
  std::string text;
  std::vector<std::string> compared;  // files compared with their goldens
};

// GoogleTest finds this by argument-dependent lookup and prints the case by its name; without it a
// failure would show the raw bytes of the struct.
[[maybe_unused]] void PrintTo(const example_case &c, std::ostream *os) { *os << c.name; }

// The second case leaves the table, section and error files out of its comparison; for it, the
// test checks only that they exist.
const example_case example_cases[] = {
    {"cat_sat", "XXXXXXX", "cat.txt", "The cat sat.\r\n",
     {"console", "log.000", "IDX.LGF", "IDX.ALP", "IDX.BIN", "IDX.TIB", "IDX.tbl", "IDX.sec",
      "indxerr.log"}},
    {"hashes", "###", "report.txt",
     "Annual report.\r\n###\r\nSecond part\r\n###\r\nThird",
     {"console", "log.000", "IDX.LGF", "IDX.ALP", "IDX.BIN", "IDX.TIB"}},
};

// The base is fault_test and not wordcat_test because one of the tests needs start_stepped,
// step_until_exists, release and finish.
class worked_example : public faults_e2e::fault_test,
                       public ::testing::WithParamInterface<example_case> {};

TEST_P(worked_example, leaves_the_golden_files) {
  const example_case &c = GetParam();
  std::string list = std::string(c.text_name) + "\r\n";
  write_file("cat.lst", list);
  write_file(c.text_name, c.text);
  run_result r = run({"cat.lst", c.marker, "IDX"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.errors, "");
  for (const auto &name : c.compared) {
    // "console" is not a file in the working directory: it stands for the captured standard
    // output, though its golden is stored beside the others.
    std::string actual = name == "console" ? r.console : read_file(name);
    EXPECT_EQ(actual, golden(std::string(c.name) + "/" + name)) << name;
  }
  // The exact set also proves that the run file 00000000.AAA and temporary names such as
  // IDX.LGF.tmp are gone. indxfile.log is only listed here, since it holds stream pointers that
  // can differ between runs.
  EXPECT_EQ(files(), (std::set<std::string>{"noise.wds", "cat.lst", c.text_name, "IDX.tbl",
                                            "IDX.sec", "IDX.TIB", "log.000", "IDX.LGF", "IDX.ALP",
                                            "IDX.BIN", "IDX.DOT", "indxfile.log", "indxerr.log"}));
}

TEST_P(worked_example, run_file_before_the_merge) {
  // A stepped run, held as the final pass has created the merge log: the
  // run file is there as the indexing pass wrote it.
  const example_case &c = GetParam();
  write_file("cat.lst", std::string(c.text_name) + "\r\n");
  write_file(c.text_name, c.text);
  start_stepped({"cat.lst", c.marker, "IDX"});
  // The temporary merge log marks the moment to look: indexing has finished and the run file has
  // not yet been removed. Both reads must stay ahead of release(), because the completed run
  // deletes 00000000.AAA.
  ASSERT_TRUE(step_until_exists("IDX.LGF.tmp"));
  EXPECT_EQ(read_file("00000000.AAA"), golden(std::string(c.name) + "/00000000.AAA"));
  EXPECT_EQ(read_file("log.000"), golden(std::string(c.name) + "/log.000"));
  release();
  EXPECT_EQ(finish().status, 0);
  EXPECT_FALSE(file_exists("00000000.AAA"));
}

// The lambda names each instance after its case, giving for example
// examples/worked_example.leaves_the_golden_files/cat_sat.
INSTANTIATE_TEST_SUITE_P(examples, worked_example, ::testing::ValuesIn(example_cases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(wordcat_test, journal_of_the_cat_example) {
  write_file("cat.lst", "cat.txt\r\n");
  write_file("cat.txt", "The cat sat.\r\n");
  ASSERT_EQ(run({"cat.lst", "XXXXXXX", "IDX"}).status, 0);
  std::string journal = read_file("indxfile.log");
  // Masking makes every pointer read PTR, so the golden comparison cannot tell which stream a
  // close refers to. The loop below therefore goes through the unmasked journal.
  EXPECT_EQ(masked_journal(journal), golden("cat_sat/indxfile.log"));
  // Every close names a stream that is open at that moment.
  std::multiset<std::string> open_streams;
  // CLOSING carries a padding blank inside the group, which gives it the width of OPENING, so only
  // the unpadded word can be compared directly.
  std::regex entry("(OPENING|CLOSING ) (\\S+)");
  for (auto it = std::sregex_iterator(journal.begin(), journal.end(), entry);
       it != std::sregex_iterator(); ++it) {
    std::string pointer = (*it)[2];
    if ((*it)[1] == "OPENING") {
      open_streams.insert(pointer);
    } else {
      auto found = open_streams.find(pointer);
      ASSERT_NE(found, open_streams.end()) << pointer;
      // Erasing by iterator removes one entry; erasing by value would drop every open stream with
      // the same pointer text.
      open_streams.erase(found);
    }
  }
  // Nothing may be left over: each stream the journal opened was also closed.
  EXPECT_TRUE(open_streams.empty());
}

// ---- worked examples written out here ---------------------------------------

struct text_case {
  const char *name;
  const char *marker;
  std::string text;
  // Equal words must be adjacent, because index_of starts a new entry whenever the word changes.
  std::vector<std::string> lines;  // the word lines of the build, ascending
};

[[maybe_unused]] void PrintTo(const text_case &c, std::ostream *os) { *os << c.name; }

// A posting holds the document number in its upper 16 bits and the word position divided by 16 in
// the lower ones. The position is one less than the byte offset, and 0 for a word at the very
// start. In the 25-letter case the word is cut after 18 letters, so STUVWXY begins at offset 18,
// position 17, and 17 / 16 = 1 gives 00010001. The DSS00001 and XQX entries are expected in every
// case, though no text contains them.
const text_case text_cases[] = {
    // The marker glued to 'x' ends that word; the free-standing one is the
    // file's first accepted word and opens no new document; '9z' is dropped
    // at the end of the file.
    {"glued_marker", "###", "x###y ### z12 ab 9z",
     {"DSS00001 00010000", "XQX### 00010000", "Z12 00010000"}},
    // Words directly followed by byte 26 or 255 are dropped.
    {"control_and_high_bytes", "XXXXXXX", "one\x1atwo three\xffsix\r\n",
     {"DSS00001 00010000", "SIX 00010000", "TWO 00010000", "XQXXXXXXXX 00010000"}},
    {"hyphens_and_dots", "XXXXXXX", "exam-\r\n  ple well-known U.S.A. wow!\r\n",
     {"DSS00001 00010000", "EXAMPLE 00010000", "KNOWN 00010001", "U.S.A 00010001",
      "WELL 00010000", "WOW! 00010001", "XQXXXXXXXX 00010000"}},
    {"word_at_end_of_file_dropped", "XXXXXXX", "exam-\r\n  ple well-known U.S.A. wow!",
     {"DSS00001 00010000", "EXAMPLE 00010000", "KNOWN 00010001", "U.S.A 00010001",
      "WELL 00010000", "XQXXXXXXXX 00010000"}},
    {"twenty_five_letters", "XXXXXXX", "abcdefghijklmnopqrstuvwxy\r\n",
     {"ABCDEFGHIJKLMNOPQR 00010000", "DSS00001 00010000", "STUVWXY 00010001",
      "XQXXXXXXXX 00010000"}},
    {"docstrt", "XXXXXXX", "docstrt here\r\n",
     {"@^@ 00010000", "DSS00001 00010000", "HERE 00010000", "XQXXXXXXXX 00010000"}},
};

class text_example : public wordcat_test, public ::testing::WithParamInterface<text_case> {};

TEST_P(text_example, index_holds_the_word_lines) {
  const text_case &c = GetParam();
  write_file("list", "text.txt\r\n");
  write_file("text.txt", c.text);
  run_result r = run({"list", c.marker, "IDX"});
  ASSERT_EQ(r.status, 0) << r.console;
  auto [alp, bin] = index_of(c.lines);
  EXPECT_EQ(read_file("IDX.ALP"), alp);
  EXPECT_EQ(read_file("IDX.BIN"), bin);
  // One line means one run, so the merge has a single input.
  EXPECT_EQ(line_count(read_file("log.000")), 1u);
  // The line count is zero-padded to six digits: three word lines give "000003 ". The checksum
  // that follows is left unchecked, hence StartsWith.
  EXPECT_THAT(read_file("IDX.LGF"), StartsWith("* 000 000 000 000 " +
                                               std::string(6 - std::to_string(c.lines.size()).size(), '0') +
                                               std::to_string(c.lines.size()) + " "));
}

INSTANTIATE_TEST_SUITE_P(texts, text_example, ::testing::ValuesIn(text_cases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(wordcat_test, apple_banana_index) {
  // 'apple' at word position 49 and 'banana' at 113 in document 1, 'apple' at
  // 19 in document 2: postings 00010003, 00010007 and 00020001.
  write_file("one.txt", std::string(50, ' ') + "apple" + std::string(59, ' ') + "banana\r\n");
  // The offset 20 is position 19, and 19 / 16 = 1. In one.txt, banana starts at 50 + 5 + 59 = 114,
  // position 113, and 113 / 16 = 7.
  write_file("two.txt", std::string(20, ' ') + "apple\r\n");
  write_file("list", "one.txt\r\ntwo.txt\r\n");
  ASSERT_EQ(run({"list", "XXXXXXX", "IDX"}).status, 0);
  // The columns are the word, the byte offset of its postings in IDX.BIN and their number. APPLE
  // has two postings of 4 bytes, so BANANA starts at 8.
  EXPECT_EQ(read_file("IDX.ALP"),
            "APPLE               0         2         \r\n"
            "BANANA              8         1         \r\n"
            "DSS00001            12        1         \r\n"
            "DSS00002            16        1         \r\n"
            "XQXXXXXXXX          20        1         \r\n");
  const unsigned char expected_bin[] = {0x03, 0x00, 0x01, 0x00, 0x01, 0x00, 0x02, 0x00,
                                        0x07, 0x00, 0x01, 0x00, 0x03, 0x00, 0x01, 0x00,
                                        0x01, 0x00, 0x02, 0x00, 0x00, 0x00, 0x01, 0x00};
  // The length is given explicitly because the data contains zero bytes, at the first of which a
  // string built from the pointer alone would end. Six postings of 4 bytes make 24.
  EXPECT_EQ(read_file("IDX.BIN"), std::string(reinterpret_cast<const char *>(expected_bin), 24));
}

TEST_F(wordcat_test, file_without_accepted_words_has_a_run_and_a_number_but_no_title) {
  write_file("one.txt", "hello world\r\n");
  // No word here is accepted, yet the text still takes document number 2. The run line below shows
  // its 7 bytes with zero lines and a zero checksum.
  write_file("none.txt", "a b c\r\n");
  write_file("three.txt", "final words\r\n");
  // The description after the blank is not part of the file name: the text opened is none.txt.
  write_file("list", "one.txt\r\nnone.txt description\r\nthree.txt\r\n");
  run_result r = run({"list", "XXXXXXX", "IDX"});
  ASSERT_EQ(r.status, 0);
  std::string runs = read_file("log.000");
  EXPECT_THAT(runs, HasSubstr("\r\n* none.txt      00000000 00000000 00000007 000000 00000000 "
                              "00000001.AAA\r\n"));
  auto [alp, bin] = index_of({"DSS00001 00010000", "DSS00003 00030000", "FINAL 00030000",
                              "HELLO 00010000", "WORDS 00030000", "WORLD 00010000",
                              "XQXXXXXXXX 00010000"});
  EXPECT_EQ(read_file("IDX.ALP"), alp);
  EXPECT_EQ(read_file("IDX.BIN"), bin);
  // Two titles of 100 bytes for three documents: the second has none, just as DSS00002 is missing
  // from the index, while the console still counts three.
  EXPECT_EQ(read_file("IDX.TIB").size(), 200u);
  EXPECT_THAT(read_file("IDX.sec"), HasSubstr("0000002  none.txt "));
  EXPECT_THAT(r.console, EndsWith("\n3 documents encountered    "));
}

TEST_F(wordcat_test, file_that_fills_a_run_exactly_gets_an_empty_second_run) {
  // The separator entry, the document start and 7498 words make 7500 lines.
  std::string text;
  // The blank after each word matters at the end, where a word touching the end of the file would
  // be dropped and leave the run one line short. The text is 7498 * 5 = 37490 bytes, the offset at
  // which the empty second run both starts and ends.
  for (int i = 0; i < 7498; ++i) text += "WORD ";
  write_file("fill.txt", text);
  write_file("list", "fill.txt\r\n");
  run_result r = run({"list", "XXXXXXX", "IDX"});
  ASSERT_EQ(r.status, 0);
  // 88 ('X') + 68 ('D') + 7498 * 87 ('W') = 652482.
  EXPECT_EQ(read_file("log.000"),
            "* fill.txt      00000000 00000000 00037490 007500 00652482 00000000.AAA\r\n"
            "* fill.txt      00000000 00037490 00037490 000000 00000000 00000001.AAA\r\n");
  EXPECT_EQ(read_file("IDX.LGF"), "* 000 000 000 000 007500 652482 00000000.(null)\r\n");
  std::vector<std::string> lines = {"DSS00001 00010000"};
  for (int i = 0; i < 7498; ++i) {
    char line[32];
    // Word i starts at offset 5 * i, so its position is 5 * i - 1: i = 3 gives 14 / 16 = 0 and i =
    // 4 gives 19 / 16 = 1, the line "WORD 00010001". The first word is handled apart because 0 - 1
    // would wrap around in unsigned arithmetic. 0x10000 is document 1.
    std::snprintf(line, sizeof line, "WORD %08x", 0x10000u + (i == 0 ? 0u : (5u * i - 1) / 16));
    lines.push_back(line);
  }
  lines.push_back("XQXXXXXXXX 00010000");
  auto [alp, bin] = index_of(lines);
  EXPECT_EQ(read_file("IDX.ALP"), alp);
  EXPECT_EQ(read_file("IDX.BIN"), bin);
  EXPECT_TRUE(files_with_extension("AAA").empty());
}

// One file per run: N small files give a first run list of N lines.
class run_count_test : public wordcat_test {
 protected:
  // Each file adds three word lines: its document start, its own wordN and the shared common. The
  // separator entry comes once, in the first run, so n files make 3 * n + 1 lines. The caller
  // checks the status.
  run_result build_with_runs(int n) {
    std::string list;
    for (int i = 0; i < n; ++i) {
      std::string name = "t" + std::to_string(i) + ".txt";
      write_file(name, "word" + std::to_string(i) + " common\r\n");
      list += name + "\r\n";
    }
    write_file("list", list);
    return run({"list", "XXXXXXX", "IDX"});
  }
};

TEST_F(run_count_test, ten_runs_go_straight_to_the_final_pass) {
  run_result r = build_with_runs(10);
  ASSERT_EQ(r.status, 0);
  EXPECT_EQ(line_count(read_file("log.000")), 10u);
  // Ten runs still fit into one merge, so no second run list is written.
  EXPECT_FALSE(file_exists("log.001"));
  // 10 documents: 10 DSS (68), 10 WORDn (87), 10 COMMON (67) and the
  // separator entry (88): 31 lines, checksum 2308.
  EXPECT_EQ(read_file("IDX.LGF"), "* 000 000 000 000 000031 2308 00000000.(null)\r\n");
  std::string tail = "\nTesting file number: 10" "\n10 file(s) to be indexed    ";
  // The seven fixed zeros and a single digit make the eight-digit run number, which holds for i up
  // to 9.
  for (int i = 0; i < 10; ++i) tail += "\noutput to file 0000000" + std::to_string(i) + ".AAA      ";
  tail += "\r\nMERGE  lines_out=000031  checksum=2308  outfile=00000000.(null)"
          "\n10 documents encountered    ";
  EXPECT_THAT(r.console, EndsWith(tail));
  EXPECT_TRUE(files_with_extension("AAA").empty());
}

TEST_F(run_count_test, eleven_runs_take_an_intermediate_pass) {
  run_result r = build_with_runs(11);
  ASSERT_EQ(r.status, 0);
  EXPECT_EQ(line_count(read_file("log.000")), 11u);
  // Ten runs of 3 lines (the first also holds the separator entry), then one
  // of 3 lines (222).
  EXPECT_EQ(read_file("log.001"), "* 000 000 000 000 000031 2308 00000000.BBB\r\n"
                                  "* 000 000 000 000 000003 222 00000001.BBB\r\n");
  // The two files of the intermediate pass fit into one merge, so the final pass follows at once.
  EXPECT_FALSE(file_exists("log.002"));
  EXPECT_EQ(read_file("IDX.LGF"), "* 000 000 000 000 000034 2530 00000000.(null)\r\n");
  // One unbroken string fixes the order of the passes. The eleventh run, alone in its group, is
  // still rewritten as 00000001.BBB, and the final counts are the sums 31 + 3 = 34 and 2308 + 222
  // = 2530.
  EXPECT_THAT(r.console, HasSubstr("\r\nMERGE  lines_out=000031  checksum=2308  outfile=00000000.BBB"
                                   "\r\nMERGE  lines_out=000003  checksum=222  outfile=00000001.BBB"
                                   "\r\nMERGE  lines_out=000034  checksum=2530  outfile=00000000.(null)"
                                   "\n11 documents encountered    "));
  EXPECT_TRUE(files_with_extension("AAA").empty());
  // Intermediate files have to be removed as well as the first runs.
  EXPECT_TRUE(files_with_extension("BBB").empty());
}

}  // namespace
