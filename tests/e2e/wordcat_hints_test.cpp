// The hints wordcat gives on standard error after the refusals a new user
// meets first: a missing noise.wds, a listed path cut at a blank, a list
// line that is no path (ls -l's lines, "./" paths). The console of each
// refusal stays as it was, the status is 1, a hint is given with any
// number of workers, and a plain missing file gets no hint.
#include "wordcat_support.h"

#include <gmock/gmock.h>

namespace {

using ::testing::EndsWith;
using ::testing::HasSubstr;
using wordcat_e2e::run_result;

struct hint_case {
  const char *name;
  std::vector<std::pair<std::string, std::string>> files;  // written before the run
  bool noise = true;                                       // noise.wds stays
  std::string console_end;                                 // as it always was
  std::vector<std::string> hint;                           // pieces of standard error, in order
};

[[maybe_unused]] void PrintTo(const hint_case &c, std::ostream *os) { *os << c.name; }

const hint_case hint_cases[] = {
    {"noise_file_missing",
     {{"list", "a.txt\n"}, {"a.txt", "the cat\n"}},
     false,
     "\n1 file(s) to be indexed    \n ERROR -- cant open file noise.wds",
     {"\nwordcat: noise.wds is missing here", "create an empty one with\n`: > noise.wds`"}},
    {"path_cut_at_a_blank",
     {{"list", "a.txt\nmy notes.txt\n"}, {"a.txt", "the cat\n"}, {"my notes.txt", "a dog\n"}},
     true,
     "\nTesting file number: 1\ncan't open textfile  my  ",
     {"\nwordcat: list, file number 2: a path ends at its first blank, so\n'my' was looked for, "
      "not 'my notes.txt'",
      "grep -v ' ' list > texts.lst"}},
    {"lines_of_ls_l",
     {{"list", "total 8\n-rw-r--r-- 1 root root 8 Jan  2 18:00 a.txt\n"}, {"a.txt", "the cat\n"}},
     true,
     "\ncan't open textfile  total  ",
     {"\nwordcat: list, file number 1: nothing is named 'total' (the line gives it with\n"
      "the description '8')",
      "not the\nlines of ls -l"}},
    {"dot_slash_path",
     {{"list", "./a.txt\n"}, {"a.txt", "the cat\n"}},
     true,
     "\nerror -- bad filename\n\nbad filename in hackfile filename[0] is not alnum  ",
     {"\nwordcat: the listed path './a.txt' begins with a byte",
      "find . -type f -printf '%P\\n' > texts.lst"}},
    {"missing_file_listed_alone", {{"list", "none.txt\n"}}, true, "\ncan't open textfile  none.txt  ",
     {}},
};

class hints : public wordcat_e2e::wordcat_test, public ::testing::WithParamInterface<hint_case> {};

TEST_P(hints, follow_the_console_on_standard_error) {
  const hint_case &c = GetParam();
  for (const auto &[name, bytes] : c.files) write_file(name, bytes);
  if (!c.noise) std::filesystem::remove(dir() / "noise.wds");
  for (const char *jobs : {"1", "4"}) {
    SCOPED_TRACE(jobs);
    run_result r = run({"-j", jobs, "list", "XXXXXXX", "IDX"});
    EXPECT_EQ(r.status, 1);
    EXPECT_THAT(r.console, EndsWith(c.console_end));
    if (c.hint.empty()) {
      EXPECT_EQ(r.errors, "");
      continue;
    }
    size_t at = 0;
    for (const std::string &piece : c.hint) {
      size_t found = r.errors.find(piece, at);
      EXPECT_NE(found, std::string::npos) << piece << "\nin\n" << r.errors;
      if (found != std::string::npos) at = found + piece.size();
    }
    EXPECT_THAT(r.errors, EndsWith("\n"));
  }
}

INSTANTIATE_TEST_SUITE_P(first_runs, hints, ::testing::ValuesIn(hint_cases),
                         [](const auto &info) { return std::string(info.param.name); });

}  // namespace
