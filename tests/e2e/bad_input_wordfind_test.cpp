// wordfind's rows of the bad-input table, and the rows of every program
// whose standard output cannot be written. Each wordfind row starts from a
// copy of the committed three-file index (tests/finder/fixtures/three_files,
// byte for byte what wordcat leaves), damages it or puts something odd in
// place of one of its files, and runs the built wordfind in that folder:
// standard output to a file, to a terminal (a pseudo-terminal) or to
// /dev/full. A run that does not end within a few seconds is killed and
// fails its row, so a hang shows as a failure, not as a stuck test.
#include "tests/support/program_argv.h"
#include "tests/support/scratch_dir.h"

#include <fcntl.h>
#include <gmock/gmock.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <algorithm>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QUARRY_UNDER_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define QUARRY_UNDER_ASAN 1
#endif

namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using namespace std::string_literals;

// Seconds a run may take before it counts as hung.
constexpr unsigned RUN_SECONDS = 20;
// Address space a wordfind run may use in the rows that limit it.
constexpr rlim_t MEMORY_LIMIT = 512u << 20;

std::string slurp(const fs::path &path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void spill(const fs::path &path, const std::string &bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

std::string replaced(std::string text, const std::string &from, const std::string &to) {
  for (size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size()) {
    text.replace(at, from.size(), to);
  }
  return text;
}

enum class output { file, terminal, full };

struct run_request {
  std::string program;            // a program of the build folder
  std::vector<std::string> args;
  output out = output::file;
  bool err_on_terminal = false;   // standard error to the same terminal
  std::string locale = "C";       // LC_ALL of the run
  bool limit_memory = false;
};

struct run_result {
  int status = -1;   // exit status; -1 when killed (a hang) or ended by a signal
  int signal = 0;    // the signal that ended it
  std::string out;   // standard output (the terminal's bytes for output::terminal)
  std::string err;   // standard error (unless it went to the terminal)
};

// Runs RUN in folder DIR, standard input at its end.
run_result run_in(const fs::path &dir, const run_request &run) {
  program_argv command(run.program, run.args);
  fs::path out_file = dir / ".out", err_file = dir / ".err";

  int master = -1, slave = -1;
  if (run.out == output::terminal) {
    // A raw terminal: the bytes the program writes arrive unchanged.
    struct termios raw;
    cfmakeraw(&raw);
    struct winsize size = {25, 80, 0, 0};
    if (openpty(&master, &slave, nullptr, &raw, &size) != 0) {
      ADD_FAILURE() << "no pseudo-terminal: " << std::strerror(errno);
      return {};
    }
  }
  pid_t child = fork();
  if (child == 0) {
    if (chdir(dir.c_str()) != 0) _exit(127);
    int in = open("/dev/null", O_RDONLY);
    int o = run.out == output::terminal ? slave
            : run.out == output::full   ? open("/dev/full", O_WRONLY)
                                         : open(out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int e = run.err_on_terminal ? slave : open(err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || o < 0 || e < 0) _exit(127);
    dup2(in, STDIN_FILENO);
    dup2(o, STDOUT_FILENO);
    dup2(e, STDERR_FILENO);
    if (master >= 0) close(master);
    setenv("LC_ALL", run.locale.c_str(), 1);
    if (run.limit_memory) {
      struct rlimit limit = {MEMORY_LIMIT, MEMORY_LIMIT};
      if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(126);
    }
    alarm(RUN_SECONDS);  // kept across exec: a hang ends with SIGALRM
    execv(command.path.c_str(), command.argv.data());
    _exit(127);
  }
  run_result result;
  if (child < 0) {
    ADD_FAILURE() << "fork: " << std::strerror(errno);
    return result;
  }
  if (master >= 0) {
    close(slave);
    // Read while it runs; EIO once the last holder of the terminal is gone.
    char buffer[4096];
    for (;;) {
      ssize_t got = read(master, buffer, sizeof buffer);
      if (got > 0) {
        result.out.append(buffer, static_cast<size_t>(got));
      } else if (got < 0 && errno == EINTR) {
        continue;
      } else {
        break;
      }
    }
    close(master);
  }
  int wait_status = 0;
  waitpid(child, &wait_status, 0);
  if (WIFEXITED(wait_status)) result.status = WEXITSTATUS(wait_status);
  if (WIFSIGNALED(wait_status)) result.signal = WTERMSIG(wait_status);
  if (run.out == output::file) result.out = slurp(out_file);
  if (!run.err_on_terminal) result.err = slurp(err_file);
  fs::remove(out_file);
  fs::remove(err_file);
  return result;
}

// A fresh folder per test, removed afterwards.
class scratch : public ::testing::Test {
 protected:
  scratch_dir scratch_{"wordfind_bad_"};
  fs::path dir_ = scratch_.path();
};

// ---- wordfind over a damaged or odd index --------------------------------------

// The committed index THREE: annual.txt (documents 1-3), empty.txt (4, no
// words), cat.txt (5, "The cat sat."); entries ANNUAL CAT DSS00001 DSS00002
// DSS00003 DSS00005 PART REPORT SAT SECOND THE XQX###, one posting each;
// CAT's posting is the second of THREE.BIN (bytes 4-7).
const fs::path fixture = fs::path(QUARRY_SOURCE_DIR) / "tests/finder/fixtures/three_files";

// The posting of document DOCUMENT at position 0, as .BIN holds it.
std::string posting_of(uint32_t document) { return "\0\0"s + char(document & 0xff) + char(document >> 8); }

void put_cat_posting(const fs::path &dir, uint32_t document) {
  std::string bin = slurp(dir / "THREE.BIN");
  bin.replace(4, 4, posting_of(document));
  spill(dir / "THREE.BIN", bin);
}

// A listed file name that would set the terminal's title and clear it.
const std::string hostile_name = "x\033]0;PWNED\a\033[2J.txt";
const std::string hostile_name_shown = "x\\x1b]0;PWNED\\x07\\x1b[2J.txt";
// cat.txt's line with a C1 CSI byte, a UTF-8 C1 CSI, a UTF-8 letter whose
// second byte lies in 0x80-0x9F (U+0440) and one above (U+00E9).
const std::string c1_line = "The cat sat.\x9b" "2J \xc2\x9b" "2J \xd1\x80\xc3\xa9\r\n";

// cat.txt listed under the hostile name, holding the C1 line.
void hostile_file(const fs::path &dir) {
  std::string table = slurp(dir / "THREE.tbl");
  size_t at = table.find("cat.txt ");
  table.replace(at, hostile_name.size(), hostile_name);  // the name field is 50 wide
  spill(dir / "THREE.tbl", table);
  spill(dir / hostile_name, c1_line);
  fs::remove(dir / "cat.txt");
}

// The last title record (document 5's, the fourth) without its tail: only
// naming document 5 reads it.
void damage_last_title_tail(const fs::path &dir) {
  std::string tib = slurp(dir / "THREE.TIB");
  tib.back() = 'X';
  spill(dir / "THREE.TIB", tib);
}
const std::string last_title_damage =
    "wordfind: THREE.TIB: damaged title file: record 4 does not end as a title record does\n";

struct wordfind_case {
  const char *name;
  std::function<void(const fs::path &dir)> change;  // made to the copied index
  run_request request;                              // program "wordfind", run in the copy
  int status;
  std::string out;        // exactly
  std::string err;        // standard error holds it ("" for nothing at all)
};

[[maybe_unused]] void PrintTo(const wordfind_case &c, std::ostream *os) { *os << c.name; }

run_request wordfind(std::vector<std::string> args, output out = output::file) {
  run_request request;
  request.program = "wordfind";
  request.args = std::move(args);
  request.out = out;
  return request;
}

const wordfind_case wordfind_cases[] = {
    // A count of 1999999999 for the last entry over a .BIN made that long by
    // a hole: its zero bytes are postings of document 0. Once all of them
    // were asked for at once (8 GB), which aborted under a memory limit.
    {"huge_count_over_a_sparse_binary_index",
     [](const fs::path &dir) {
       std::string alp = slurp(dir / "THREE.ALP");
       alp = alp.substr(0, alp.find("XQX###"));  // THE is the last entry now
       alp.replace(alp.find("THE ") + 30, 10, "1999999999");
       spill(dir / "THREE.ALP", alp);
       fs::resize_file(dir / "THREE.BIN", 40 + 1999999999ull * 4);
     },
     [] {
       run_request s = wordfind({"THREE", "the"});
#ifndef QUARRY_UNDER_ASAN
       s.limit_memory = true;  // the sanitizer's own reservations do not fit a limit
#endif
       return s;
     }(),
     2, "", "THREE.BIN: damaged binary index: posting 3 of THE names document 0"},
    // A 3 GB hole after the first table record: the look-up's search lands
    // in it, where no line ends. Once read whole as one line (5.9 GB and
    // 13 s, an abort under a memory limit); a line longer than any record
    // is damage at once.
    {"hole_of_3_gb_in_the_table",
     [](const fs::path &dir) {
       std::string table = slurp(dir / "THREE.tbl");
       size_t first = table.find('\n') + 1;
       spill(dir / "THREE.tbl", table.substr(0, first));
       fs::resize_file(dir / "THREE.tbl", first + (3ull << 30));
       std::ofstream rest(dir / "THREE.tbl", std::ios::binary | std::ios::app);
       rest << table.substr(first);
     },
     [] {
       run_request s = wordfind({"THREE", "cat"});
#ifndef QUARRY_UNDER_ASAN
       s.limit_memory = true;
#endif
       return s;
     }(),
     2, "", "THREE.tbl: damaged table file: a line cannot be read as a file record"},
    {"posting_of_document_0",
     [](const fs::path &dir) { put_cat_posting(dir, 0); },
     wordfind({"THREE", "cat"}),
     2, "", "THREE.BIN: damaged binary index: posting 1 of CAT names document 0"},
    {"posting_of_a_document_beyond_the_last_file",
     [](const fs::path &dir) { put_cat_posting(dir, 9); },
     wordfind({"THREE", "cat"}),
     2, "", "THREE.BIN: damaged binary index: a posting of CAT names document 9, beyond the "
            "last file of THREE.tbl"},
    {"empty_table_beside_an_index_with_words",
     [](const fs::path &dir) { spill(dir / "THREE.tbl", ""); },
     wordfind({"THREE", "cat"}),
     2, "", "THREE.tbl: damaged table file: it is empty"},
    {"binary_index_longer_than_the_last_entry_reaches",
     [](const fs::path &dir) {
       spill(dir / "THREE.BIN", slurp(dir / "THREE.BIN") + posting_of(5));
     },
     wordfind({"THREE", "cat"}),
     2, "", "THREE.ALP: damaged alphabetic index: the postings of its last entry, XQX###, end "
            "at byte 48, but THREE.BIN holds 52 bytes"},
    {"alphabetic_index_with_lf_line_ends",
     [](const fs::path &dir) {
       spill(dir / "THREE.ALP", replaced(slurp(dir / "THREE.ALP"), "\r\n", "\n"));
     },
     wordfind({"THREE", "cat"}),
     2, "", "THREE.ALP: damaged alphabetic index: its lines end in LF alone, not in CR LF"},
    {"table_with_lf_line_ends",
     [](const fs::path &dir) {
       spill(dir / "THREE.tbl", replaced(slurp(dir / "THREE.tbl"), "\r\n", "\n"));
     },
     wordfind({"THREE", "cat"}),
     2, "", "THREE.tbl: damaged table file: its lines end in LF alone, not in CR LF"},
    // Damage met after the first lines went out: they stay, and the run
    // ends with the message and the status of one that met it first.
    // (Record 4, document 5's, loses its tail; -c names no document.)
    {"title_record_damaged_past_the_first_line",
     damage_last_title_tail,
     wordfind({"THREE", "*"}),
     2, "1\tannual.txt\t2\tAnnual report.\n", last_title_damage},
    {"title_record_damaged_past_the_first_json_line",
     damage_last_title_tail,
     wordfind({"--json", "THREE", "*"}),
     2, "{\"number\":1,\"file\":\"annual.txt\",\"hits\":2,\"title\":\"Annual report.\"}\n",
     last_title_damage},
    {"title_record_damaged_past_the_count",
     damage_last_title_tail,
     wordfind({"-c", "THREE", "*"}),
     2, "", last_title_damage},
    {"fifo_as_the_title_file",
     [](const fs::path &dir) {
       fs::remove(dir / "THREE.TIB");
       mkfifo((dir / "THREE.TIB").c_str(), 0644);
     },
     wordfind({"THREE", "cat"}),
     2, "", "wordfind: THREE.TIB: cannot open index file: not a regular file\n"},
    {"directory_as_the_alphabetic_index",
     [](const fs::path &dir) {
       fs::remove(dir / "THREE.ALP");
       fs::create_directory(dir / "THREE.ALP");
     },
     wordfind({"THREE", "cat"}),
     2, "", "wordfind: THREE.ALP: cannot open index file: not a regular file\n"},
    // The hits are listed without their lines, as for a missing text file.
    {"fifo_as_a_listed_text_file_with_lines",
     [](const fs::path &dir) {
       fs::remove(dir / "cat.txt");
       mkfifo((dir / "cat.txt").c_str(), 0644);
     },
     wordfind({"-n", "THREE", "cat"}),
     0, "5\tcat.txt\t1\tcat sat.\n\t0\t?\tCAT\n",
     "wordfind: cat.txt: cannot read the text file: not a regular file\n"},
    // -b without the line: browse searches from the top.
    {"fifo_as_a_listed_text_file_with_browse_commands",
     [](const fs::path &dir) {
       fs::remove(dir / "cat.txt");
       mkfifo((dir / "cat.txt").c_str(), 0644);
     },
     wordfind({"-b", "THREE", "cat"}),
     0, "browse -p CAT cat.txt\n",
     "wordfind: cat.txt: cannot read the text file: not a regular file\n"},
    // ---- control bytes in what is listed -------------------------------------
    {"control_bytes_on_a_terminal",
     hostile_file,
     wordfind({"-n", "THREE", "cat"}, output::terminal),
     0,
     // The title is the text's own first line, escaped as the hit's line.
     "5\t" + hostile_name_shown + "\t1\tThe cat sat.\\x9b2J \xc2\\x9b2J \xd1\\x80\xc3\xa9\n"
     // Outside UTF-8 only the bytes 0x80-0x9F are escaped.
     "\t0\t1\tCAT\tThe cat sat.\\x9b2J \xc2\\x9b2J \xd1\\x80\xc3\xa9\n",
     ""},
    {"control_bytes_on_a_utf8_terminal",
     hostile_file,
     [] {
       run_request s = wordfind({"-n", "THREE", "cat"}, output::terminal);
       s.locale = "C.UTF-8";
       return s;
     }(),
     0,
     "5\t" + hostile_name_shown + "\t1\tThe cat sat.\\x9b2J \\xc2\\x9b2J \xd1\x80\xc3\xa9\n"
     "\t0\t1\tCAT\tThe cat sat.\\x9b2J \\xc2\\x9b2J \xd1\x80\xc3\xa9\n",
     ""},
    {"control_bytes_in_a_note_on_a_terminal",
     [](const fs::path &dir) {
       hostile_file(dir);
       fs::remove(dir / hostile_name);
     },
     [] {
       run_request s = wordfind({"-n", "THREE", "cat"}, output::terminal);
       s.err_on_terminal = true;
       return s;
     }(),
     0,
     "5\t" + hostile_name_shown + "\t1\tcat sat.\n"
     "wordfind: " + hostile_name_shown + ": cannot read the text file: No such file or directory\n"
     "\t0\t?\tCAT\n",
     ""},
    {"control_bytes_kept_when_not_a_terminal",
     hostile_file,
     wordfind({"-n", "THREE", "cat"}),
     0,
     "5\t" + hostile_name + "\t1\tThe cat sat.\x9b" "2J \xc2\x9b" "2J \xd1\x80\xc3\xa9\n"
     "\t0\t1\tCAT\tThe cat sat.\x9b" "2J \xc2\x9b" "2J \xd1\x80\xc3\xa9\n",
     ""},
};

class wordfind_bad_input : public scratch, public ::testing::WithParamInterface<wordfind_case> {};

TEST_P(wordfind_bad_input, ends_with_its_status_listing_and_message) {
  const wordfind_case &c = GetParam();
  for (const auto &entry : fs::directory_iterator(fixture)) {
    fs::copy_file(entry.path(), dir_ / entry.path().filename());
  }
  c.change(dir_);
  run_result r = run_in(dir_, c.request);
  EXPECT_EQ(r.signal, 0) << (r.signal == SIGALRM ? "hung" : "ended by a signal");
  EXPECT_EQ(r.status, c.status);
  EXPECT_EQ(r.out, c.out);
  if (c.err.empty()) {
    EXPECT_EQ(r.err, "");
  } else {
    EXPECT_THAT(r.err, HasSubstr(c.err));
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  }
}

INSTANTIATE_TEST_SUITE_P(rows, wordfind_bad_input, ::testing::ValuesIn(wordfind_cases),
                         [](const auto &info) { return std::string(info.param.name); });

// ---- standard output that cannot be written ------------------------------------

struct full_case {
  const char *name;
  const char *program;
  const char *option;
  int status;
};

[[maybe_unused]] void PrintTo(const full_case &c, std::ostream *os) { *os << c.name; }

// wordfind's status for trouble and wordcat's usage status are 2; browse
// ends with 1, its status for an error that ends it (99 belongs to its
// three messages of the first design).
const full_case full_cases[] = {
    {"wordfind_help", "wordfind", "--help", 2},    {"wordfind_version", "wordfind", "--version", 2},
    {"wordcat_help", "wordcat", "--help", 2},      {"wordcat_version", "wordcat", "--version", 2},
    {"browse_help", "browse", "--help", 1},        {"browse_version", "browse", "--version", 1},
};

class full_output : public scratch, public ::testing::WithParamInterface<full_case> {};

TEST_P(full_output, is_an_error) {
  const full_case &c = GetParam();
  run_request request;
  request.program = c.program;
  request.args = {c.option};
  request.out = output::full;
  run_result r = run_in(dir_, request);
  EXPECT_EQ(r.status, c.status);
  EXPECT_EQ(r.err, std::string(c.program) +
                       ": cannot write to standard output: No space left on device\n");
  EXPECT_TRUE(fs::is_empty(dir_));  // nothing written in the folder
}

INSTANTIATE_TEST_SUITE_P(rows, full_output, ::testing::ValuesIn(full_cases),
                         [](const auto &info) { return std::string(info.param.name); });

}  // namespace
