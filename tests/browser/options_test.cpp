// browse's command line: the options, the BROWSE variable before them, the
// file, standard input, and the mistakes that end with the usage status.
#include "browser/options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Parses the blank-separated ARGS (after the program name).
browse_options parse(const char *environment, const std::vector<std::string> &args,
                     bool terminal = true) {
  std::vector<std::string> words = {"browse"};
  // The count passed on includes the program name in front, so {"+120", "notes.txt"} arrives as
  // three words.
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char *> argv;
  // The pointers lead into the strings of words, so words must be complete first: adding to it
  // later could move the strings. They die on return, and the tests read the file and pattern
  // after that, so the result must not point into them.
  for (std::string &w : words) argv.push_back(w.data());
  // Ends the array as main's argv ends; the count is taken from words and leaves this null out.
  argv.push_back(nullptr);
  return browse_parse_options(environment, static_cast<int>(words.size()), argv.data(), terminal);
}

TEST(BrowseOptionsTest, OptionsAndTheFile) {
  const struct {
    const char *environment;
    std::vector<std::string> args;
    // 0 means no +N was given. "+0" becomes 1, and "+99999999999", too large for a 32-bit int, is
    // held at 2000000000.
    int start_line;
    const char *pattern;  // nullptr: no -p
    bool utf8, all;
    // 0 means no -t. A bare -t gives 8 and takes the next word only if it is a width: {"-t", "4",
    // "f"} gives 4, while {"-t", "f"} gives 8 and leaves "f" as the file.
    int tab;
    const char *file;
  } cases[] = {
      {nullptr, {"notes.txt"}, 0, nullptr, false, false, 0, "notes.txt"},
      {nullptr, {"+120", "notes.txt"}, 120, nullptr, false, false, 0, "notes.txt"},
      {nullptr, {"+0", "f"}, 1, nullptr, false, false, 0, "f"},
      {nullptr, {"+99999999999", "f"}, 2000000000, nullptr, false, false, 0, "f"},
      {nullptr, {"-p", "needle", "f"}, 0, "needle", false, false, 0, "f"},
      {nullptr, {"-pneedle", "+5", "f"}, 5, "needle", false, false, 0, "f"},
      {nullptr, {"-p", "two words", "f"}, 0, "two words", false, false, 0, "f"},
      {nullptr, {"-u", "-a", "f"}, 0, nullptr, true, true, 0, "f"},
      {nullptr, {"-ua", "f"}, 0, nullptr, true, true, 0, "f"},
      {nullptr, {"-t", "f"}, 0, nullptr, false, false, 8, "f"},
      {nullptr, {"-t", "4", "f"}, 0, nullptr, false, false, 4, "f"},
      {nullptr, {"-t2", "f"}, 0, nullptr, false, false, 2, "f"},
      {nullptr, {"-ut3", "f"}, 0, nullptr, true, false, 3, "f"},
      {nullptr, {"--", "-u"}, 0, nullptr, false, false, 0, "-u"},
      {nullptr, {"f", "-u", "+3"}, 0, nullptr, false, false, 0, "f"},  // after the file: ignored
      {"-u -t8 -a", {"f"}, 0, nullptr, true, true, 8, "f"},
      {"  -t4  ", {"-t", "2", "f"}, 0, nullptr, false, false, 2, "f"},  // the command line wins
      {"", {"f"}, 0, nullptr, false, false, 0, "f"},
  };
  for (const auto &c : cases) {
    // A null environment must not reach std::string. One that is set but empty still shows as
    // BROWSE='' in the trace, which tells the two cases apart.
    std::string shown = (c.environment ? std::string("BROWSE='") + c.environment + "' " : "");
    for (const auto &a : c.args) shown += a + " ";
    SCOPED_TRACE(shown);
    browse_options o = parse(c.environment, c.args);
    EXPECT_EQ(o.request, REQUEST_BROWSE) << o.error;
    EXPECT_EQ(o.start_line, c.start_line);
    EXPECT_EQ(o.has_pattern, c.pattern != nullptr);
    // A null pattern cannot be compared as text, so without -p only has_pattern is checked.
    if (c.pattern) {
      EXPECT_EQ(o.pattern, c.pattern);
    }
    EXPECT_EQ(o.utf8, c.utf8);
    EXPECT_EQ(o.all_lines, c.all);
    EXPECT_EQ(o.tab_width, c.tab);
    EXPECT_EQ(o.file, c.file);
    EXPECT_FALSE(o.from_stdin);
  }
}

// With no file named, the terminal flag decides: false reads standard input, true gives
// REQUEST_NO_ARGUMENT, even after "-u". A "-" picks standard input either way, and --help leaves
// from_stdin false even without a terminal.
TEST(BrowseOptionsTest, StandardInputAndNoArgument) {
  const struct {
    std::vector<std::string> args;
    bool terminal;
    browse_request request;
    bool from_stdin;
  } cases[] = {
      {{}, true, REQUEST_NO_ARGUMENT, false},
      {{}, false, REQUEST_BROWSE, true},
      {{"-u"}, false, REQUEST_BROWSE, true},
      {{"-u"}, true, REQUEST_NO_ARGUMENT, false},
      {{"-"}, true, REQUEST_BROWSE, true},
      {{"+4", "-"}, false, REQUEST_BROWSE, true},
      {{"--help"}, false, REQUEST_HELP, false},
      {{"-u", "--version"}, true, REQUEST_VERSION, false},
  };
  for (const auto &c : cases) {
    browse_options o = parse(nullptr, c.args, c.terminal);
    EXPECT_EQ(o.request, c.request) << c.args.size();
    EXPECT_EQ(o.from_stdin, c.from_stdin) << c.args.size();
    // Holds for "-" too: it sets from_stdin and is not kept as a file name.
    EXPECT_EQ(o.file, "");
  }
}

// The messages are compared whole. A joined value is reported apart from its option, so "-t0"
// reads '-t 0', and 0 and 65 lie just outside the accepted widths. Mistakes from the environment
// end with "(in the BROWSE variable)", where a file name is refused as well.
TEST(BrowseOptionsTest, MistakesSayWhatIsWrong) {
  const struct {
    const char *environment;
    std::vector<std::string> args;
    const char *error;
  } cases[] = {
      {nullptr, {"-x", "f"}, "unknown option '-x'"},
      {nullptr, {"--colour", "f"}, "unknown option '--colour'"},
      {nullptr, {"+3x", "f"}, "'+3x': a line number is +N, N from 1"},
      {nullptr, {"+", "f"}, "'+': a line number is +N, N from 1"},
      {nullptr, {"-p"}, "-p needs the text to search for"},
      {nullptr, {"-t0", "f"}, "'-t 0': tab stops are every 1 to 64 columns"},
      {nullptr, {"-t65", "f"}, "'-t 65': tab stops are every 1 to 64 columns"},
      {nullptr, {"-tx", "f"}, "'-t x': tab stops are every 1 to 64 columns"},
      {"-u notes.txt", {"f"}, "'notes.txt' in BROWSE is not an option (in the BROWSE variable)"},
      {"-q", {"f"}, "unknown option '-q' (in the BROWSE variable)"},
  };
  for (const auto &c : cases) {
    browse_options o = parse(c.environment, c.args);
    EXPECT_EQ(o.request, REQUEST_BAD_OPTION) << c.error;
    EXPECT_EQ(o.error, c.error);
  }
}

}  // namespace
