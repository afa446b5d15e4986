// wordcat's options end to end: -q/--quiet, --progress (on a terminal and
// off one), "--", options after the arguments, unknown options and --help.
// Every run with options leaves the same files as the run without them.
#include "wordcat_support.h"

#include <gmock/gmock.h>
#include <pty.h>

#include <cerrno>

namespace {

using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;
using wordcat_e2e::golden;
using wordcat_e2e::masked_journal;
using wordcat_e2e::run_result;

// What a run on a terminal showed: the bytes of the terminal (standard
// error, and standard output too when asked) and of standard output when it
// went to a file.
struct terminal_run {
  int status;
  std::string screen;
  std::string console;
};

class wordcat_options_test : public wordcat_e2e::wordcat_test {
 protected:
  void write_cat_example() const {
    write_file("cat.lst", "cat.txt\r\n");
    write_file("cat.txt", "The cat sat.\r\n");
  }

  // The files of the cat example are those of its golden run.
  void expect_cat_files() const {
    for (const char *name : {"log.000", "IDX.LGF", "IDX.ALP", "IDX.BIN", "IDX.TIB", "IDX.tbl",
                             "IDX.sec", "indxerr.log"})
      EXPECT_EQ(read_file(name), golden(std::string("cat_sat/") + name)) << name;
    EXPECT_EQ(masked_journal(read_file("indxfile.log")), golden("cat_sat/indxfile.log"));
  }

  // Runs wordcat with standard error on a pseudo-terminal, and standard
  // output there too when OUTPUT_ON_TERMINAL, else into a file.
  terminal_run run_on_terminal(const std::vector<std::string> &args, bool output_on_terminal) const {
    int master = -1, slave = -1;
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 100;
    EXPECT_EQ(openpty(&master, &slave, nullptr, nullptr, &size), 0);
    std::filesystem::path out = dir().parent_path() / (dir().filename().string() + ".tout");
    program_argv command("wordcat", args);
    pid_t child = fork();
    if (child == 0) {
      close(master);
      if (chdir(dir().c_str()) != 0) _exit(127);
      int in = open("/dev/null", O_RDONLY);
      int o = output_on_terminal ? slave : open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      dup2(in, STDIN_FILENO);
      dup2(o, STDOUT_FILENO);
      dup2(slave, STDERR_FILENO);
      execv(command.path.c_str(), command.argv.data());
      _exit(127);
    }
    close(slave);
    std::string screen;
    char buffer[4096];
    for (;;) {
      ssize_t got = read(master, buffer, sizeof buffer);
      if (got > 0) {
        screen.append(buffer, static_cast<size_t>(got));
      } else if (got < 0 && errno == EINTR) {
        continue;
      } else {
        break;  // EIO once the child has closed the terminal
      }
    }
    close(master);
    int wait_status = 0;
    waitpid(child, &wait_status, 0);
    terminal_run result{WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : -1, screen, ""};
    if (!output_on_terminal) {
      result.console = wordcat_e2e::slurp(out);
      std::filesystem::remove(out);
    }
    return result;
  }
};

// The terminal turns each line feed into CR LF.
std::string as_on_terminal(const std::string &text) {
  std::string shown;
  for (char c : text) {
    if (c == '\n') shown += '\r';
    shown += c;
  }
  return shown;
}

TEST_F(wordcat_options_test, options_change_the_console_and_no_file) {
  struct option_case {
    std::vector<std::string> options;
    bool quiet;
  };
  // --progress off a terminal shows nothing and changes nothing.
  const option_case cases[] = {
      {{"-q"}, true},           {{"--quiet"}, true},    {{"--progress"}, false},
      {{"-q", "--progress"}, true}, {{"--"}, false},    {{"-q", "--"}, true},
  };
  write_cat_example();
  for (const auto &c : cases) {
    std::vector<std::string> args(c.options);
    for (const char *a : {"cat.lst", "XXXXXXX", "IDX"}) args.push_back(a);
    run_result r = run(args);
    EXPECT_EQ(r.status, 0) << args[0];
    EXPECT_EQ(r.console, c.quiet ? "" : golden("cat_sat/console")) << args[0];
    EXPECT_EQ(r.errors, "") << args[0];
    expect_cat_files();
  }
}

TEST_F(wordcat_options_test, quiet_still_prints_errors_and_the_usage_text) {
  write_file("list", "a.txt\r\n");
  run_result quoted = run({"-q", "list", "\"###\"", "IDX"});
  EXPECT_EQ(quoted.status, 1);
  std::string banner = golden("banner.txt");
  EXPECT_EQ(quoted.console, golden("error21/console").substr(banner.size()));
  EXPECT_EQ(read_file("indxerr.log"), golden("error21/indxerr.log"));

  run_result usage = run({"-q", "list"});
  EXPECT_EQ(usage.status, 2);
  EXPECT_EQ(usage.console, golden("usage.txt"));

  // A text that cannot be opened: report 5, without the lines before it.
  write_file("b.txt", "some text\r\n");
  write_file("list", "b.txt\r\na.txt\r\n");
  run_result missing = run({"--quiet", "list", "XXXXXXX", "IDX"});
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.console, "\ncan't open textfile  a.txt  ");
  EXPECT_THAT(run({"list", "XXXXXXX", "IDX"}).console,
              EndsWith("\nTesting file number: 1\ncan't open textfile  a.txt  "));
}

TEST_F(wordcat_options_test, double_dash_ends_the_options) {
  // A source list named -q, given after "--" or as ./-q; a marker that
  // begins with '-' is an argument, the options having ended before it.
  struct dash_case {
    std::vector<std::string> args;
    std::string separator_entry;
  };
  const dash_case cases[] = {
      {{"--", "-q", "XXXXXXX", "IDX"}, "XQXXXXXXXX"},
      {{"./-q", "XXXXXXX", "IDX"}, "XQXXXXXXXX"},
      {{"-q", "--", "-q", "-x-", "IDX"}, "XQX-x-"},
  };
  write_file("-q", "cat.txt\r\n");
  write_file("cat.txt", "The cat sat.\r\n");
  for (const auto &c : cases) {
    run_result r = run(c.args);
    EXPECT_EQ(r.status, 0) << c.args[0];
    EXPECT_EQ(r.errors, "");
    EXPECT_THAT(read_file("IDX.ALP"), StartsWith("CAT                 0         1         \r\n"));
    EXPECT_THAT(read_file("IDX.ALP"), HasSubstr("\r\n" + c.separator_entry + " "));
  }
}

TEST_F(wordcat_options_test, options_after_the_first_argument_are_arguments) {
  write_cat_example();
  run_result r = run({"cat.lst", "-q", "XXXXXXX", "IDX"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.console, golden("banner.txt") + golden("usage.txt"));
  EXPECT_EQ(files(), (std::set<std::string>{"noise.wds", "cat.lst", "cat.txt"}));
}

TEST_F(wordcat_options_test, unknown_options_are_refused_with_the_usage_text) {
  struct refused_case {
    std::vector<std::string> args;
    std::string message;
    bool banner;
  };
  const refused_case cases[] = {
      {{"-x", "list", "XXXXXXX", "IDX"}, "wordcat: unknown option '-x'\n", true},
      {{"--helpx"}, "wordcat: unknown option '--helpx'\n", true},
      {{"--quiet=1", "list", "XXXXXXX", "IDX"}, "wordcat: unknown option '--quiet=1'\n", true},
      // -q has been taken when the x comes: no banner.
      {{"-qx", "list", "XXXXXXX", "IDX"}, "wordcat: unknown option '-x'\n", false},
      {{"--progress", "-xq", "list", "XXXXXXX", "IDX"}, "wordcat: unknown option '-x'\n", true},
  };
  for (const auto &c : cases) {
    run_result r = run(c.args);
    EXPECT_EQ(r.status, 2) << c.args[0];
    EXPECT_EQ(r.errors, c.message);
    EXPECT_EQ(r.console, (c.banner ? golden("banner.txt") : "") + golden("usage.txt")) << c.args[0];
  }
  EXPECT_EQ(files(), (std::set<std::string>{"noise.wds"}));
}

TEST_F(wordcat_options_test, help_lists_the_options) {
  run_result help = run({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_THAT(help.console, HasSubstr("\nOptions, given before the three arguments:\n"
                                      "  -q, --quiet   print nothing but errors\n"
                                      "  --progress    show one line of progress"));
  EXPECT_THAT(help.console, HasSubstr("\n  --            end the options"));
  // --help and --version end the options wherever they stand among them.
  EXPECT_EQ(run({"-q", "--help", "a"}).console, help.console);
  EXPECT_EQ(run({"--progress", "--version"}).console, "wordcat 1.52\n");
}

TEST_F(wordcat_options_test, progress_line_on_a_terminal_beside_the_console_in_a_file) {
  write_cat_example();
  terminal_run r = run_on_terminal({"--progress", "cat.lst", "XXXXXXX", "IDX"}, false);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.console, golden("cat_sat/console"));
  expect_cat_files();
  // Rewritten in place, cleared to its end each time, ended at exit.
  EXPECT_THAT(r.screen, StartsWith("\rfiles "));
  EXPECT_THAT(r.screen, HasSubstr("\rfiles 1/1  0.0 of 0.0 MB  "));
  EXPECT_THAT(r.screen, EndsWith("\rfiles 1/1  0.0 MB  merge pass 1 of 1, group 1 of 1\033[K\r\n"));
}

TEST_F(wordcat_options_test, progress_line_shares_the_terminal_with_the_summary) {
  write_cat_example();
  terminal_run r = run_on_terminal({"--progress", "cat.lst", "XXXXXXX", "IDX"}, true);
  EXPECT_EQ(r.status, 0);
  expect_cat_files();
  // The banner and the counts stay; the steps are the progress line's.
  EXPECT_THAT(r.screen, StartsWith(as_on_terminal(golden("banner.txt") +
                                                   "\n1 file(s) to be indexed    \n\rfiles ")));
  EXPECT_THAT(r.screen, EndsWith("merge pass 1 of 1, group 1 of 1\033[K" +
                                 as_on_terminal("\n1 documents encountered    ")));
  EXPECT_THAT(r.screen, Not(HasSubstr("Testing")));
  EXPECT_THAT(r.screen, Not(HasSubstr("output to file")));
  EXPECT_THAT(r.screen, Not(HasSubstr("MERGE")));

  terminal_run quiet = run_on_terminal({"-q", "--progress", "cat.lst", "XXXXXXX", "IDX"}, true);
  EXPECT_EQ(quiet.status, 0);
  EXPECT_THAT(quiet.screen, StartsWith("\rfiles "));
  EXPECT_THAT(quiet.screen, EndsWith("group 1 of 1\033[K\r\n"));
}

TEST_F(wordcat_options_test, progress_line_shows_every_merge_pass) {
  // Eleven files of one run each: an intermediate pass of two groups, then
  // the final pass.
  std::string list;
  for (int i = 0; i < 11; ++i) {
    std::string name = "t" + std::to_string(i) + ".txt";
    write_file(name, "word" + std::to_string(i) + " common\r\n");
    list += name + "\r\n";
  }
  write_file("list", list);
  terminal_run r = run_on_terminal({"--progress", "list", "XXXXXXX", "IDX"}, false);
  EXPECT_EQ(r.status, 0);
  EXPECT_THAT(r.screen, HasSubstr("files 11/11  0.0 MB  merge pass 1 of 2, group 1 of 2\033[K"));
  EXPECT_THAT(r.screen, HasSubstr("files 11/11  0.0 MB  merge pass 2 of 2, group 1 of 1\033[K\r\n"));
  EXPECT_THAT(r.console, HasSubstr("\r\nMERGE  lines_out=000003  checksum=222  outfile=00000001.BBB"));
}

TEST_F(wordcat_options_test, progress_line_stays_above_an_error) {
  write_file("list", "cat.txt\r\n_x.txt\r\n");
  write_file("cat.txt", "The cat sat.\r\n");
  write_file("_x.txt", "bad name\r\n");
  terminal_run r = run_on_terminal({"-q", "--progress", "list", "XXXXXXX", "IDX"}, true);
  EXPECT_EQ(r.status, 1);
  EXPECT_THAT(r.screen, StartsWith("\rfiles 0/2"));
  EXPECT_THAT(r.screen, HasSubstr("\033[K\r\nerror -- bad filename\r\n"));
}

}  // namespace
