// Journal and error log: entry formats, the running count, first-use
// truncation, blanks for empty texts, failed opens, an unwritable log, the
// fatal exit and its cleanup, the key wait, and what fopenlog opens: only
// regular files, never waiting, never writing through a link.
#include "build_test_support.h"
#include "indexer/reports.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <filesystem>
#include <new>
#include <stdexcept>
#include <thread>

namespace {

using build_test::captured_console;
using build_test::capture_console;
using build_test::masked_journal;
using ::testing::HasSubstr;

using journal_test = build_test::work_dir;

// Gives the "%p" text that journal entries show for a stream. Take it while the stream is open,
// because a pointer value may not be used after fclose.
std::string pointer_text(const void *p) {
  char text[32];
  std::snprintf(text, sizeof text, "%p", p);
  return text;
}

// Runs BODY with standard input read from /dev/null, so that a key wait
// never blocks on a terminal.
template <typename Body>
void with_stdin_at_end(Body body) {
  // The duplicate keeps the real standard input reachable while descriptor 0 points elsewhere.
  int saved = dup(STDIN_FILENO);
  int null = open("/dev/null", O_RDONLY);
  dup2(null, STDIN_FILENO);
  close(null);
  body();
  // BODY has to return normally for this restore to run; later tests share the same descriptor 0.
  dup2(saved, STDIN_FILENO);
  close(saved);
}

TEST_F(journal_test, open_and_close_entries) {
  write_file("a.txt", "x");
  FILE *stream = fopenlog("a.txt", "rb", "testfile", "label_a");
  ASSERT_NE(stream, nullptr);
  std::string p = pointer_text(stream);
  // Read while the stream is still open: the opening entry must already be in the file when
  // fopenlog returns, not just after the close.
  EXPECT_EQ(read_file(JOURNAL_NAME), "\r\nOPENING " + p + "  a.txt  rb  testfile  label_a   files open=1");
  EXPECT_EQ(indx_fclose(stream, "close_label"), 0);
  EXPECT_EQ(read_file(JOURNAL_NAME), "\r\nOPENING " + p + "  a.txt  rb  testfile  label_a   files open=1"
                                     "\r\n          CLOSING  " + p + " close_label  files open =0");
}

// The count runs 1, 2, stays 2 over both failed opens, then goes 1, 2, 1, 0. The streams close in
// another order than they opened, so the number tells how many are open, not which.
TEST_F(journal_test, count_rises_and_falls_and_failed_open_leaves_no_entry) {
  write_file("a.txt", "x");
  FILE *a = fopenlog("a.txt", "rb", "r", "A");
  FILE *b = fopenlog("a.txt", "rb", "r", "B");
  EXPECT_EQ(fopenlog("missing.txt", "rb", "r", "M"), nullptr);
  std::filesystem::create_directory("folder");
  // On Linux a plain fopen of a directory with "rb" succeeds, so this null needs a check of the
  // file type.
  EXPECT_EQ(fopenlog("folder", "rb", "r", "D"), nullptr);
  EXPECT_EQ(journal_open_count(), 2);
  indx_fclose(a, "A");
  FILE *c = fopenlog("a.txt", "rb", "r", "C");
  indx_fclose(b, "B");
  indx_fclose(c, "C");
  EXPECT_EQ(journal_open_count(), 0);
  // Addresses differ between runs and may be reused after a close, hence the masked form.
  EXPECT_EQ(masked_journal(read_file(JOURNAL_NAME)),
            "\r\nOPENING PTR  a.txt  rb  r  A   files open=1"
            "\r\nOPENING PTR  a.txt  rb  r  B   files open=2"
            "\r\n          CLOSING  PTR A  files open =1"
            "\r\nOPENING PTR  a.txt  rb  r  C   files open=2"
            "\r\n          CLOSING  PTR B  files open =1"
            "\r\n          CLOSING  PTR C  files open =0");
}

TEST_F(journal_test, first_open_of_a_run_empties_the_journal_and_a_close_never_does) {
  write_file(JOURNAL_NAME, "earlier run");
  write_file("a.txt", "x");
  // A close before any open appends to what is there.
  indx_fclose(std::fopen("a.txt", "rb"), "early");
  // The count has no floor: a close with no open before it takes 0 to -1.
  EXPECT_EQ(masked_journal(read_file(JOURNAL_NAME)),
            "earlier run\r\n          CLOSING  PTR early  files open =-1");
  // Starts a new run within the process. The count returns to 0 as well, or the next open would be
  // journalled as 0 instead of 1.
  journal_reset();
  FILE *a = fopenlog("a.txt", "rb", "r", "A");
  FILE *b = fopenlog("a.txt", "rb", "r", "B");
  // Both entries are present, so the first open emptied the file and the second appended.
  EXPECT_EQ(masked_journal(read_file(JOURNAL_NAME)),
            "\r\nOPENING PTR  a.txt  rb  r  A   files open=1"
            "\r\nOPENING PTR  a.txt  rb  r  B   files open=2");
  indx_fclose(a, "A");
  indx_fclose(b, "B");
}

TEST_F(journal_test, journal_that_cannot_be_opened_still_returns_the_stream) {
  // A directory in the journal's place makes opening the journal fail, whatever the user's
  // permissions.
  std::filesystem::create_directory(JOURNAL_NAME);
  write_file("a.txt", "x");
  capture_console();
  FILE *stream = nullptr;
  // The failure path may wait for a key, so standard input is replaced for the call.
  with_stdin_at_end([&] { stream = fopenlog("a.txt", "rb", "r", "A"); });
  EXPECT_EQ(captured_console(), "\n ERROR fopenlog file not open");
  ASSERT_NE(stream, nullptr);
  // The count follows the streams, not the journal: it rises although no entry could be written.
  EXPECT_EQ(journal_open_count(), 1);
  capture_console();
  EXPECT_EQ(indx_fclose(stream, "A"), 0);
  // Unlike the open, a close that cannot reach the journal prints nothing.
  EXPECT_EQ(captured_console(), "");
  EXPECT_EQ(journal_open_count(), 0);
}

// One report and the exact bytes it must leave. The code and the number go into the record alone;
// the console line has just the three texts.
struct report_case {
  const char *name;
  int16_t code;
  const char *message, *second, *third;
  int16_t number;
  const char *console;
  const char *record;
};

// GoogleTest finds this by argument-dependent lookup and shows the case name instead of the
// object's raw bytes.
[[maybe_unused]] void PrintTo(const report_case &c, std::ostream *os) { *os << c.name; }

// Console "\n%s %s %s" and record "\n%d  %s  %s  %s %d", written piece by
// piece as the formats spell them.
const report_case report_cases[] = {
    {"all_texts", 5, "can't open textfile ", "a.txt", "x", 100,
     "\n" "can't open textfile " " " "a.txt" " " "x",
     "\n5" "  " "can't open textfile " "  " "a.txt" "  " "x" " " "100"},
    {"empty_third_shows_a_blank", 5, "can't open textfile ", "a.txt", "", 100,
     "\n" "can't open textfile " " " "a.txt" " " " ",
     "\n5" "  " "can't open textfile " "  " "a.txt" "  " " " " " "100"},
    {"empty_second_shows_a_blank", 11, "00000000.AAA", "", "", 100,
     "\n" "00000000.AAA" " " " " " " " ",
     "\n11" "  " "00000000.AAA" "  " " " "  " " " " " "100"},
    {"all_empty", 0, "", "", "", 0,
     "\n" " " " " " " " " " ",
     "\n0" "  " " " "  " " " "  " " " " " "0"},
    {"count", 23, "2 file(s) to be indexed", " ", " ", 102,
     "\n" "2 file(s) to be indexed" " " " " " " " ",
     "\n23" "  " "2 file(s) to be indexed" "  " " " "  " " " " " "102"},
    {"run_note", 101, "output to file 00000000.AAA", "  ", "  ", 103,
     "\n" "output to file 00000000.AAA" " " "  " " " "  ",
     "\n101" "  " "output to file 00000000.AAA" "  " "  " "  " "  " " " "103"},
};

class report_format : public journal_test, public ::testing::WithParamInterface<report_case> {};

TEST_P(report_format, console_line_and_record) {
  const report_case &c = GetParam();
  capture_console();
  report_error(c.code, c.message, c.second, c.third, c.number);
  EXPECT_EQ(captured_console(), c.console);
  // The whole file is compared, so the record has to be the first one of its run.
  EXPECT_EQ(read_file(ERROR_LOG_NAME), c.record);
}

// The names become part of the test names, so they must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(reports, report_format, ::testing::ValuesIn(report_cases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(journal_test, first_report_of_a_run_empties_the_error_log_later_ones_append) {
  write_file(ERROR_LOG_NAME, "earlier run");
  capture_console();
  report_error(1, "one", "", "", 100);
  report_error(2, "two", "", "", 100);
  // Ends the capture; the text is dropped because the log is what matters here.
  captured_console();
  EXPECT_EQ(read_file(ERROR_LOG_NAME), "\n1" "  " "one" "  " " " "  " " " " " "100"
                                      "\n2" "  " "two" "  " " " "  " " " " " "100");
}

TEST_F(journal_test, error_log_that_cannot_be_opened_still_prints) {
  std::filesystem::create_directory(ERROR_LOG_NAME);
  capture_console();
  report_error(21, "DON'T quote document_separator_marker", " ", " ", 100);
  EXPECT_EQ(captured_console(), "\n" "DON'T quote document_separator_marker" " " " " " " " ");
}

TEST_F(journal_test, fatal_exit_flushes_the_console_and_ends_with_status_1) {
  // The statement runs in a child process whose standard error alone is matched, so the console is
  // redirected there first. The text has no newline at its end and is not flushed here.
  EXPECT_EXIT(
      {
        build_test::console_to_stderr();
        std::printf("\nlast words");
        indexer_fail();
      },
      ::testing::ExitedWithCode(1), HasSubstr("\nlast words"));
}

TEST_F(journal_test, key_wait_reads_nothing_unless_standard_input_is_a_terminal) {
  // A pipe that holds bytes, and one whose writer never ends: neither is
  // read, and neither stops the wait.
  for (bool writer_stays : {false, true}) {
    int pipe_ends[2];
    // With the writer closed, a read would meet the end after "ab"; with it open, reading on to
    // the end would block.
    ASSERT_EQ(pipe(pipe_ends), 0);
    ASSERT_EQ(write(pipe_ends[1], "ab", 2), 2);
    if (!writer_stays) close(pipe_ends[1]);
    int saved = dup(STDIN_FILENO);
    dup2(pipe_ends[0], STDIN_FILENO);
    close(pipe_ends[0]);
    console_wait_key();
    char rest[4] = {};
    // Reads below stdio, so bytes that the wait had pulled into the stdin buffer would be missing
    // here too.
    ssize_t left = read(STDIN_FILENO, rest, sizeof rest);
    // Standard input is restored before the checks, so a failed one leaves it intact.
    dup2(saved, STDIN_FILENO);
    close(saved);
    if (writer_stays) close(pipe_ends[1]);
    EXPECT_EQ(left, 2) << writer_stays;
    EXPECT_EQ(std::string(rest, 2), "ab") << writer_stays;
  }
}

// ---- what fopenlog opens --------------------------------------------------------

TEST_F(journal_test, only_regular_files_open_and_no_open_waits) {
  write_file("a.txt", "text");
  ASSERT_EQ(mkfifo("pipe", 0644), 0);
  std::filesystem::create_directory("folder");
  for (const char *mode : {"rb", "wb", "ab"}) {
    // A named pipe without a writer or a reader would stop the open.
    EXPECT_EQ(fopenlog("pipe", mode, "r", "P"), nullptr) << mode;
    EXPECT_EQ(fopenlog("folder", mode, "r", "D"), nullptr) << mode;
    // A character device opens without trouble, so this refusal rests on the file type and not on
    // a failed open.
    EXPECT_EQ(fopenlog("/dev/null", mode, "r", "N"), nullptr) << mode;
  }
  EXPECT_EQ(journal_open_count(), 0);
  // Nine refusals and still no journal: it is not created until a stream has been opened.
  EXPECT_FALSE(file_exists(JOURNAL_NAME));
}

TEST_F(journal_test, writing_never_reaches_a_file_of_another_name) {
  // A symbolic link at the name (to a file, or dangling) and a second link
  // to the file are refused, and the file they lead to keeps its bytes.
  write_file("victim.txt", "keep me");
  std::filesystem::create_symlink("victim.txt", "link.out");
  // An ordinary open for writing would follow this link and create created.txt.
  std::filesystem::create_symlink("created.txt", "dangling.out");
  // A hard link is itself a regular file, so the file type does not give it away; its link count
  // of 2 does.
  std::filesystem::create_hard_link("victim.txt", "hard.out");
  for (const char *mode : {"wb", "ab"}) {
    for (const char *name : {"link.out", "dangling.out", "hard.out"})
      EXPECT_EQ(fopenlog(name, mode, "r", "L"), nullptr) << name << " " << mode;
  }
  // "wb" truncates as it opens, so the refusal has to come before any truncation, or these bytes
  // would be gone.
  EXPECT_EQ(read_file("victim.txt"), "keep me");
  EXPECT_FALSE(file_exists("created.txt"));
  // Reading follows links: inputs may be links.
  FILE *in = fopenlog("link.out", "rb", "r", "L");
  ASSERT_NE(in, nullptr);
  indx_fclose(in, "L");
  // A plain file of one link is emptied by "wb" and appended to by "ab".
  write_file("own.out", "old");
  FILE *out = fopenlog("own.out", "ab", "r", "O");
  ASSERT_NE(out, nullptr);
  std::fputs("+", out);
  indx_fclose(out, "O");
  EXPECT_EQ(read_file("own.out"), "old+");
  out = fopenlog("own.out", "wb", "r", "O");
  ASSERT_NE(out, nullptr);
  indx_fclose(out, "O");
  // Nothing was written after the "wb" open, so the open itself emptied "old+".
  EXPECT_EQ(read_file("own.out"), "");
}

TEST_F(journal_test, logs_under_links_count_as_logs_that_cannot_be_opened) {
  write_file("victim.txt", "keep me");
  write_file("a.txt", "text");
  // The journal is a symbolic link and the error log a hard link to the same file, so one
  // comparison at the end covers both.
  std::filesystem::create_symlink("victim.txt", JOURNAL_NAME);
  std::filesystem::create_hard_link("victim.txt", ERROR_LOG_NAME);
  capture_console();
  FILE *stream = nullptr;
  with_stdin_at_end([&] { stream = fopenlog("a.txt", "rb", "r", "A"); });
  report_error(23, "1 file(s) to be indexed", " ", " ", 102);
  std::string console = captured_console();
  ASSERT_NE(stream, nullptr);
  indx_fclose(stream, "A");
  // A substring is enough, as the console also holds the report's own line.
  EXPECT_THAT(console, HasSubstr("\n ERROR fopenlog file not open"));
  EXPECT_EQ(read_file("victim.txt"), "keep me");
}

TEST_F(journal_test, journalled_under_another_name) {
  // The first name is the file that gets opened, the second the one the journal shows. Closing
  // does not rename, so IDX.ALP stays absent.
  FILE *stream = fopenlog_as("IDX.ALP.tmp", "IDX.ALP", "wb", "alpha_index", "IDX.ALP");
  ASSERT_NE(stream, nullptr);
  indx_fclose(stream, "alpha_index");
  EXPECT_TRUE(file_exists("IDX.ALP.tmp"));
  EXPECT_FALSE(file_exists("IDX.ALP"));
  EXPECT_EQ(build_test::masked_journal(read_file(JOURNAL_NAME)),
            "\r\nOPENING PTR  IDX.ALP  wb  alpha_index  IDX.ALP   files open=1"
            "\r\n          CLOSING  PTR alpha_index  files open =0");
}

void first_cleanup() { std::printf("\nfirst"); }
void second_cleanup() { std::printf("\nsecond"); }

TEST_F(journal_test, failure_cleanups_run_once_each_in_their_order_before_the_exit) {
  EXPECT_EXIT(
      {
        build_test::console_to_stderr();
        on_indexer_fail(first_cleanup);
        on_indexer_fail(second_cleanup);
        on_indexer_fail(first_cleanup);  // set already: once only
        indexer_fail();
      },
      ::testing::ExitedWithCode(1), ::testing::EndsWith("\nfirst\nsecond"));
}

// What a failure met on a worker thread carries to the build's own thread.
std::exception_ptr fault_on_a_worker(void (*fail)()) {
  std::exception_ptr fault;
  std::thread worker([&] {
    try {
      fail();
    } catch (...) {
      fault = std::current_exception();
    }
  });
  worker.join();
  return fault;
}

TEST_F(journal_test, a_failure_on_a_worker_ends_the_build_on_its_own_thread) {
  // On a worker the fatal reports print, log and end nothing: the failure
  // comes back as it was met, and the build's thread ends with it, as the
  // sequential build would have.
  struct fault_case {
    void (*fail)();
    const char *console;  // what the end prints
  };
  const fault_case cases[] = {
      {[] { fail_report(reports::RUN_WRITE); }, "\nfprintf error in hackfile    "},
      {[] { fail_console(reports::RUN_CREATE, "0000000a.AAA"); },
       "\n ERROR -- can't create run file 0000000a.AAA"},
      {[] { throw std::bad_alloc(); }, "\n ERROR -- not enough memory to go on with the build"},
      {[] { throw std::runtime_error("a worker's own"); },
       "\n ERROR -- a worker's own: the build cannot go on"},
  };
  for (const fault_case &c : cases) {
    std::exception_ptr fault = fault_on_a_worker(c.fail);
    ASSERT_TRUE(fault);
    EXPECT_FALSE(file_exists(ERROR_LOG_NAME)) << c.console;  // nothing logged on the worker
    EXPECT_EXIT(
        {
          build_test::console_to_stderr();
          fail_with_fault(fault);
        },
        ::testing::ExitedWithCode(1), ::testing::EndsWith(c.console));
    std::filesystem::remove(ERROR_LOG_NAME);  // the end's own record
  }
}

}  // namespace
