// The wordfind command line against the committed three-file index: the
// listing for single words, prefixes, several words and -o, the hit lines
// of -n, exit statuses, usage errors, --help and --version, and the
// messages for a missing or damaged index and an unreadable text file.
#include "finder_test_support.h"

#include <gmock/gmock.h>
#include <algorithm>

namespace {

using finder_test::fixture_dir;
using finder_test::run_output;
using finder_test::run_wordfind;
using finder_test::scratch_test;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// One row of the listings table: a command line and what it must print, compared as whole strings.
// An ERR left out means that nothing may be written to the error output.
struct listing_case {
  const char *name;
  std::vector<std::string> args;  // after "-d FIXTURE"
  int status;
  std::string out;  // "DIR/" stands for the fixture folder
  // Compared as it stands: with_dir is applied to OUT alone, so a "DIR/" written here would not be
  // replaced.
  std::string err = "";
};

// GoogleTest finds this by the argument's type and prints the case name in failure messages;
// without it the struct would be shown as raw bytes.
[[maybe_unused]] void PrintTo(const listing_case &c, std::ostream *os) { *os << c.name; }

// Begins with a blank because each use puts the quoted word in front. That front part has to be a
// std::string, since two character pointers cannot be added.
constexpr const char SHORT_NOTE[] =
    " is left out: wordcat indexes no word shorter than 3 characters that does not begin with "
    "a digit\n";

// A plain listing line holds document number, file, hits and title, with tabs between. Status is 1
// where nothing is found. A word no document holds is named only when the whole result is empty:
// any_word lists two documents and keeps quiet about zebra, path_matching_nothing lists none and
// names it. At one position -n puts SAT before THE, while --vimgrep goes by column: in "The cat
// sat." THE is at 1 and SAT, after eight bytes, at 9. With '*', -b takes the word that sorts first
// in each document, such as CAT before SAT and THE.
const listing_case listing_cases[] = {
    {"one_word", {"THREE", "report"}, 0, "1\tDIR/annual.txt\t1\tAnnual report.\n"},
    {"case_ignored", {"THREE", "rEpOrT"}, 0, "1\tDIR/annual.txt\t1\tAnnual report.\n"},
    {"not_found", {"THREE", "zebra"}, 1, "", "wordfind: no document holds 'ZEBRA'\n"},
    {"short_word_left_out", {"THREE", "of", "report"}, 0, "1\tDIR/annual.txt\t1\tAnnual report.\n",
     std::string("wordfind: 'of'") + SHORT_NOTE},
    {"digit_word_kept", {"THREE", "7"}, 1, "", "wordfind: no document holds '7'\n"},
    {"pieces_all_held", {"THREE", "annual-report."}, 0, "1\tDIR/annual.txt\t2\tAnnual report.\n"},
    {"pieces_any_term", {"-o", "THREE", "annual-part", "cat"}, 0, "5\tDIR/cat.txt\t1\tThe cat sat.\n"},
    {"piece_left_out", {"THREE", "cat's"}, 0, "5\tDIR/cat.txt\t1\tThe cat sat.\n",
     std::string("wordfind: 'S' of 'cat's'") + SHORT_NOTE},
    {"prefix", {"THREE", "s*"}, 0,
     "2\tDIR/annual.txt\t1\tSecond part\n"
     "5\tDIR/cat.txt\t1\tThe cat sat.\n"},
    {"short_prefix_kept", {"THREE", "sa*"}, 0, "5\tDIR/cat.txt\t1\tThe cat sat.\n"},
    {"all_words", {"THREE", "second", "part"}, 0, "2\tDIR/annual.txt\t2\tSecond part\n"},
    {"all_words_none", {"THREE", "cat", "report", "zebra", "rep*"}, 1, "",
     "wordfind: no document holds 'ZEBRA'\n"},
    {"any_word", {"-o", "THREE", "cat", "report", "zebra"}, 0,
     "1\tDIR/annual.txt\t1\tAnnual report.\n"
     "5\tDIR/cat.txt\t1\tThe cat sat.\n"},
    // Options end at NAME: a word after it that begins with '-' is a NOT.
    {"dash_after_the_name_is_a_not", {"THREE", "*", "-cat"}, 0,
     "1\tDIR/annual.txt\t2\tAnnual report.\n"
     "2\tDIR/annual.txt\t2\tSecond part\n"},
    // The index's own entries are no words.
    {"document_starts_are_no_words", {"THREE", "dss*"}, 1, "",
     "wordfind: no document holds 'DSS*'\n"},
    {"document_start_entry_is_no_word", {"THREE", "dss00003"}, 1, "",
     "wordfind: no document holds 'DSS00003'\n"},
    {"separator_entry_is_no_word", {"THREE", "x*"}, 1, "", "wordfind: no document holds 'X*'\n"},
    {"star_alone", {"THREE", "*"}, 0,
     "1\tDIR/annual.txt\t2\tAnnual report.\n"
     "2\tDIR/annual.txt\t2\tSecond part\n"
     "5\tDIR/cat.txt\t3\tThe cat sat.\n"},
    {"lines", {"-n", "THREE", "the", "sat"}, 0,
     "5\tDIR/cat.txt\t2\tThe cat sat.\n"
     "\t0\t1\tSAT\tThe cat sat.\n"
     "\t0\t1\tTHE\tThe cat sat.\n"},
    {"count", {"-c", "THREE", "s*"}, 0, "2\n"},
    {"count_of_nothing", {"-c", "THREE", "zebra"}, 1, "0\n",
     "wordfind: no document holds 'ZEBRA'\n"},
    {"count_wins_over_browse", {"-bc", "THREE", "cat"}, 0, "1\n"},
    {"ranked", {"-r", "THREE", "*"}, 0,
     "5\tDIR/cat.txt\t3\tThe cat sat.\n"
     "1\tDIR/annual.txt\t2\tAnnual report.\n"
     "2\tDIR/annual.txt\t2\tSecond part\n"},
    {"ranked_equal_scores_keep_their_order", {"-ro", "THREE", "report", "part"}, 0,
     "1\tDIR/annual.txt\t1\tAnnual report.\n"
     "2\tDIR/annual.txt\t1\tSecond part\n"},
    {"browse_commands", {"-b", "-o", "THREE", "part", "cat"}, 0,
     "browse +3 -p PART DIR/annual.txt\n"
     "browse +1 -p CAT DIR/cat.txt\n"},
    {"browse_commands_ranked", {"-rb", "THREE", "*"}, 0,
     "browse +1 -p CAT DIR/cat.txt\n"
     "browse +1 -p ANNUAL DIR/annual.txt\n"
     "browse +3 -p PART DIR/annual.txt\n"},
    {"double_dash_ends_the_options", {"--", "THREE", "--cat"}, 0,
     "5\tDIR/cat.txt\t1\tThe cat sat.\n"},
    {"lines_of_later_documents", {"-on", "THREE", "part", "cat"}, 0,
     "2\tDIR/annual.txt\t1\tSecond part\n"
     "\t16\t3\tPART\tSecond part\n"
     "5\tDIR/cat.txt\t1\tThe cat sat.\n"
     "\t0\t1\tCAT\tThe cat sat.\n"},
    // -l: each file once, in the order of its first document.
    {"files", {"-l", "THREE", "*"}, 0, "DIR/annual.txt\nDIR/cat.txt\n"},
    {"files_ranked", {"-lr", "THREE", "*"}, 0, "DIR/cat.txt\nDIR/annual.txt\n"},
    {"files_of_nothing", {"-l", "THREE", "zebra"}, 1, "", "wordfind: no document holds 'ZEBRA'\n"},
    {"count_wins_over_files", {"-l", "-c", "THREE", "*"}, 0, "3\n"},
    {"files_win_over_the_other_forms", {"--json", "--vimgrep", "-b", "-l", "THREE", "cat"}, 0,
     "DIR/cat.txt\n"},
    // --path: the path as listed (not as put under -d), any of the patterns.
    {"path", {"--path", "cat.*", "THREE", "*"}, 0, "5\tDIR/cat.txt\t3\tThe cat sat.\n"},
    {"path_star_matches_slashes", {"--path", "*l.txt", "THREE", "part"}, 0,
     "2\tDIR/annual.txt\t1\tSecond part\n"},
    {"path_any_of_several", {"--path", "cat.txt", "--path=ann*", "-c", "THREE", "*"}, 0, "3\n"},
    {"path_not_under_the_index_folder", {"--path", "*/cat.txt", "THREE", "cat"}, 1, ""},
    {"path_matching_nothing", {"--path", "dog.txt", "-o", "THREE", "cat", "zebra"}, 1, "",
     "wordfind: no document holds 'ZEBRA'\n"},
    // --vimgrep: FILE:LINE:COLUMN:TEXT for each hit, the column in bytes.
    {"vimgrep", {"--vimgrep", "-o", "THREE", "part", "sat", "the"}, 0,
     "DIR/annual.txt:3:8:Second part\n"
     "DIR/cat.txt:1:1:The cat sat.\n"
     "DIR/cat.txt:1:9:The cat sat.\n"},
    {"vimgrep_wins_over_json", {"--json", "--vimgrep", "THREE", "cat"}, 0,
     "DIR/cat.txt:1:5:The cat sat.\n"},
    // --json: one object a line; -r adds the score, -n the lines.
    {"json", {"--json", "THREE", "s*"}, 0,
     "{\"number\":2,\"file\":\"DIR/annual.txt\",\"hits\":1,\"title\":\"Second part\"}\n"
     "{\"number\":5,\"file\":\"DIR/cat.txt\",\"hits\":1,\"title\":\"The cat sat.\"}\n"},
    {"json_lines", {"--json", "-n", "THREE", "part"}, 0,
     "{\"number\":2,\"file\":\"DIR/annual.txt\",\"hits\":1,\"title\":\"Second part\","
     "\"lines\":[{\"line\":3,\"column\":8,\"position\":16,\"word\":\"PART\","
     "\"text\":\"Second part\"}]}\n"},
    {"json_wins_over_browse", {"--json", "-b", "THREE", "part"}, 0,
     "{\"number\":2,\"file\":\"DIR/annual.txt\",\"hits\":1,\"title\":\"Second part\"}\n"},
};

// Puts the fixture folder in place of each "DIR" that a slash follows. The search starts from the
// front again after every replacement and stops when none is left, so the folder's own path must
// not contain "DIR/" or end in "DIR".
std::string with_dir(std::string text) {
  for (size_t at; (at = text.find("DIR/")) != std::string::npos;) {
    // Only three characters are replaced, so the slash found with them stays and "DIR/cat.txt"
    // becomes the folder, a slash and "cat.txt".
    text.replace(at, 3, fixture_dir());
  }
  return text;
}

class listings : public ::testing::TestWithParam<listing_case> {};

// Uses EXPECT for all three results, so a wrong status still shows what was printed on both
// outputs.
TEST_P(listings, print) {
  const listing_case &c = GetParam();
  // The folder goes in front of the row's own words because options end at NAME; behind it, "-d"
  // would be read as part of the query.
  std::vector<std::string> args = {"-d", fixture_dir()};
  args.insert(args.end(), c.args.begin(), c.args.end());
  run_output r = run_wordfind(args);
  EXPECT_EQ(r.status, c.status);
  EXPECT_EQ(r.out, with_dir(c.out));
  EXPECT_EQ(r.err, c.err);
}

// The row's name becomes the last part of the test name, so it must be unique in the table and
// made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(three_files, listings, ::testing::ValuesIn(listing_cases),
                         [](const auto &info) { return std::string(info.param.name); });

// A command line that must be refused. ARGS is all of it: no folder is put in front, so the
// outcome must not depend on the fixture being found.
struct usage_case {
  const char *name;
  std::vector<std::string> args;
  const char *message;
};

[[maybe_unused]] void PrintTo(const usage_case &c, std::ostream *os) { *os << c.name; }

// A missing pattern and an empty one ("--path" at the end, "--path=") get the same message. A long
// option that takes no value is reported as unknown together with the value given to it, as in
// '--json=1'. Options run together are checked one by one: "-nc" is reported as '-n' and '-c'.
const usage_case usage_cases[] = {
    {"nothing", {}, "wordfind: no index name given\n"},
    {"no_word", {"THREE"}, "wordfind: no word given\n"},
    {"unknown_short", {"-x", "THREE", "cat"}, "wordfind: unknown option '-x'\n"},
    {"unknown_long", {"--verbose", "THREE", "cat"}, "wordfind: unknown option '--verbose'\n"},
    {"d_without_folder", {"-o", "-d"}, "wordfind: option '-d' needs a folder\n"},
    {"lines_with_count", {"-nc", "THREE", "cat"}, "wordfind: options '-n' and '-c' do not go together\n"},
    {"only_options", {"-o", "-n"}, "wordfind: no index name given\n"},
    {"path_without_pattern", {"-o", "--path"}, "wordfind: option '--path' needs a pattern\n"},
    {"path_empty", {"--path=", "THREE", "cat"}, "wordfind: option '--path' needs a pattern\n"},
    {"json_given_a_value", {"--json=1", "THREE", "cat"}, "wordfind: unknown option '--json=1'\n"},
};

class usage_errors : public ::testing::TestWithParam<usage_case> {};

// The error output must be the row's message followed by the same two lines in each case. A change
// to the usage line has to be made here and in the help test below, which expects the same line at
// its start.
TEST_P(usage_errors, status_2_and_usage) {
  run_output r = run_wordfind(GetParam().args);
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, std::string(GetParam().message) +
                       "Usage: wordfind [-o] [-r] [-n|-b|-c] [-d DIR] NAME WORD...\n"
                       "Try 'wordfind --help' for more information.\n");
}

INSTANTIATE_TEST_SUITE_P(args, usage_errors, ::testing::ValuesIn(usage_cases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(help_and_version, print_and_exit_0) {
  run_output help = run_wordfind({"--help"});
  EXPECT_EQ(help.status, 0);
  // Only the first line and one later phrase are fixed, so the rest of the help text can be
  // reworded without touching this test.
  EXPECT_THAT(help.out, StartsWith("Usage: wordfind [-o] [-r] [-n|-b|-c] [-d DIR] NAME WORD...\n"));
  EXPECT_THAT(help.out, HasSubstr("Exit status: 0 when"));
  EXPECT_EQ(help.err, "");
  run_output version = run_wordfind({"--version"});
  EXPECT_EQ(version.status, 0);
  // Compared whole, so a new version number has to be entered here and in the run with the missing
  // folder below.
  EXPECT_EQ(version.out, "wordfind 1.52\n");
  // Either wins over a missing index and words.
  EXPECT_EQ(run_wordfind({"-d", "/nonexistent", "--version", "X"}).out, "wordfind 1.52\n");
  // After "--" it is a word like any other.
  run_output word = run_wordfind({"-d", fixture_dir(), "--", "THREE", "--help"});
  // Status 1 is that of a search which ran and found nothing. Had the word been taken as the
  // option, the status would be 0 and the help text would be in the output.
  EXPECT_EQ(word.status, 1);
  EXPECT_EQ(word.out, "");
}

// Works on a copy of the fixture in the scratch folder, so each test can remove or damage files
// without spoiling the committed index for the others.
class broken_index : public scratch_test {
 protected:
  void SetUp() override {
    scratch_test::SetUp();
    // The texts are copied with the index because hit lines are read from them. No noise.wds is
    // among the names, so a test that needs noise words writes its own.
    for (const char *name : {"THREE.ALP", "THREE.BIN", "THREE.TIB", "THREE.tbl", "THREE.DOT", "annual.txt",
                             "cat.txt", "empty.txt"}) {
      // This form of copy_file throws when a copy fails, so a file absent from the fixture fails
      // the test here and not later with a puzzling message.
      std::filesystem::copy_file(fixture_dir() + "/" + name, path(name));
    }
  }
  // Options (the words before the first that is not one) before NAME.
  run_output find(std::vector<std::string> words) {
    // Builds the line in the order the command needs: folder, options, NAME, query. For {"-n",
    // "the", "cat"} that is -d, the folder, -n, THREE, the, cat.
    std::vector<std::string> args = {"-d", dir_};
    // The test for an empty word comes first, so an empty string counts as the start of the query.
    // Words from there on stay behind NAME even if they begin with '-'.
    auto first_word = std::find_if(words.begin(), words.end(),
                                   [](const std::string &w) { return w.empty() || w[0] != '-'; });
    args.insert(args.end(), words.begin(), first_word);
    args.push_back("THREE");
    args.insert(args.end(), first_word, words.end());
    return run_wordfind(args);
  }
};

// The look-up itself gives no result here: a title file that cannot be opened ends the run with
// status 2 and an empty listing.
TEST_F(broken_index, missing_file_named_status_2) {
  std::filesystem::remove(path("THREE.TIB"));
  run_output r = find({"cat"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err,
            "wordfind: " + path("THREE.TIB") + ": cannot open index file: No such file or directory\n");
}

// None of the files of THREEX exists; the message must name the alphabetic index, not one of the
// others.
TEST_F(broken_index, wrong_name_names_the_alphabetic_index) {
  run_output r = run_wordfind({"-d", dir_, "THREEX", "cat"});
  EXPECT_EQ(r.status, 2);
  EXPECT_THAT(r.err, HasSubstr(path("THREEX.ALP") + ": cannot open index file"));
}

TEST_F(broken_index, damage_found_during_the_look_up) {
  // SAT's count now reaches past the end of the binary index, and past the
  // postings of the entry after it.
  std::string alp = finder_test::read_bytes(path("THREE.ALP"));
  // The blank after SAT keeps the search from stopping at a longer word that begins with the same
  // letters.
  size_t sat = alp.find("SAT ");
  ASSERT_NE(sat, std::string::npos);
  // The count field starts 30 bytes into the line, after 20 for the word and 10 for the offset.
  // Three characters replace three, so the line keeps its length and later lines stay where they
  // were.
  alp.replace(sat + 30, 3, "99 ");
  finder_test::write_bytes(path("THREE.ALP"), alp);
  run_output r = find({"cat"});
  EXPECT_EQ(r.status, 0);  // CAT itself is sound
  r = find({"sat"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, "");
  // The offset is still 32; 99 postings of 4 bytes each from there would end at byte 428.
  EXPECT_THAT(r.err, HasSubstr(path("THREE.ALP") + ": damaged alphabetic index: the postings "
                                                  "of SAT (99 from byte 32) do not meet"));
}

TEST_F(broken_index, title_file_short_of_a_record) {
  std::string tib = finder_test::read_bytes(path("THREE.TIB"));
  // Cutting at a whole number of records lets the file pass the length check made on opening, so
  // the gap shows only when the title is fetched. The title of cat.txt is record 3 counted from 0,
  // which the message, counting from 1, calls record 4.
  finder_test::write_bytes(path("THREE.TIB"), tib.substr(0, 3 * INDEX_TITLE_RECORD));
  run_output r = find({"cat"});
  EXPECT_EQ(r.status, 2);
  EXPECT_THAT(r.err, HasSubstr(path("THREE.TIB") + ": damaged title file: it has no record 4"));
}

TEST_F(broken_index, unreadable_text_file_keeps_the_hits) {
  std::filesystem::remove(path("cat.txt"));
  run_output r = find({"-n", "the", "cat"});
  EXPECT_EQ(r.status, 0);
  // Line numbers and line texts come from the text file, so they turn into "?" and nothing. The
  // title now comes from the title file, whose record starts behind the document's first word:
  // "cat sat." and not "The cat sat.".
  EXPECT_EQ(r.out, "5\t" + path("cat.txt") + "\t2\tcat sat.\n\t0\t?\tCAT\n\t0\t?\tTHE\n");
  EXPECT_EQ(r.err, "wordfind: " + path("cat.txt") +
                       ": cannot read the text file: No such file or directory\n");
}

// The noise words that stand beside the index are left out of a query, as
// wordcat left them out of the texts (letter case ignored); a query of
// nothing else is a usage error.
TEST_F(broken_index, noise_words_beside_the_index_left_out) {
  // The list mixes line ends, letter case and a double blank, so words have to be split at any run
  // of these.
  finder_test::write_bytes(path("noise.wds"), "the\r\nCat  Report\n");
  run_output r = find({"report", "sat", "The"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "5\t" + path("cat.txt") + "\t1\tThe cat sat.\n");
  std::string noise = path("noise.wds");
  // The notes quote the words as typed and in query order, though the list spells them "Report"
  // and "the".
  EXPECT_EQ(r.err, "wordfind: 'report' is left out: it is a noise word of " + noise +
                       "\nwordfind: 'The' is left out: it is a noise word of " + noise + "\n");
  // One word is a noise word and the other is too short to be indexed, so nothing is left to
  // search for.
  r = find({"cat", "of"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, "");
  EXPECT_THAT(r.err, HasSubstr("wordfind: no word of the query is ever indexed\nUsage: wordfind"));
  // A prefix is not a noise word.
  EXPECT_EQ(find({"cat*"}).status, 0);
}

// Noise words and query words are read as UTF-8 alike, and the note names
// the word as typed.
TEST_F(broken_index, utf8_noise_words_read_as_the_query) {
  // The list has the capital letter and the query the small one; the note can appear only if both
  // are turned into the same word.
  finder_test::write_bytes(path("noise.wds"), "s\u00C4t\n");
  run_output r = find({"s\u00E4t", "cat"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "wordfind: 's\u00E4t' is left out: it is a noise word of " + path("noise.wds") + "\n");
}

}  // namespace
