// The end of a build that does not complete: what the failure's cleanup
// and a caught signal remove, and the signals the build's threads leave to
// its own thread.
#include "build_test_support.h"
#include "indexer/build_end.h"
#include "indexer/jobs.h"

#include <csignal>
#include <thread>
#include <vector>

namespace {

const std::vector<std::string> runs_noted = {"00000000.AAA", "0000000a.AAA", "00000003.BBB"};
const std::vector<std::string> lists_noted = {"log.000", "log.001"};
// Names of the same forms that this build did not note, and other files.
const std::vector<std::string> others = {"00000001.AAA", "log.002", "IDX.ALP", "indxerr.log",
                                         "indxfile.log", "notes.txt"};

class build_end_test : public build_test::work_dir {
 protected:
  // The runs and lists noted, the others not.
  static void make_files() {
    for (const auto &name : runs_noted) {
      note_run_file(name);
      write_file(name, "run");
    }
    for (const auto &name : lists_noted) {
      note_run_list(name);
      write_file(name, "list");
    }
    for (const auto &name : others) write_file(name, "other");
  }
};

TEST_F(build_end_test, a_failure_removes_the_run_files_and_run_lists_noted_and_nothing_else) {
  make_files();
  remove_build_files();
  for (const auto &name : runs_noted) EXPECT_FALSE(file_exists(name)) << name;
  for (const auto &name : lists_noted) EXPECT_FALSE(file_exists(name)) << name;
  for (const auto &name : others) EXPECT_TRUE(file_exists(name)) << name;
  for (const auto &name : runs_noted) EXPECT_FALSE(is_run_file_of_build(name)) << name;
}

TEST_F(build_end_test, the_run_file_limit_refused_mid_build_leaves_none_of_its_runs) {
  // The last name the run counter can give is taken, then the next file's
  // run is refused: the build's runs and its run list go with the refusal.
  set_marker("XXXXXXX");
  write_file("a.txt", "words\r\n");
  EXPECT_EXIT(
      {
        build_test::console_to_stderr();
        end_build_cleanly("IDX");
        note_run_list("log.000");
        FILE *run_list = fopenlog("log.000", "wb", "logfile", "log.000");
        splitter_set_runs_written(MAX_RUN_FILES - 2);
        for (int file = 0; file < 3; ++file) {
          advance_document_number();
          hackfile("a.txt", 0, "AAA", run_list, "DEFAULT_DIR", "IDX");
        }
      },
      ::testing::ExitedWithCode(1), ::testing::HasSubstr("more than 65536 run files"));
  EXPECT_FALSE(file_exists("0000fffe.AAA"));
  EXPECT_FALSE(file_exists("0000ffff.AAA"));
  EXPECT_FALSE(file_exists("log.000"));
  EXPECT_TRUE(file_exists(JOURNAL_NAME));
  EXPECT_TRUE(file_exists(ERROR_LOG_NAME));
}

TEST_F(build_end_test, a_caught_signal_removes_the_builds_files_then_ends_the_process) {
  // Every run file and run list of the folder goes (it is the build's own
  // while it runs), with the index's temporaries; the logs and the rest stay.
  for (int signal_number : CAUGHT_SIGNALS) {
    EXPECT_EXIT(
        {
          end_build_cleanly("IDX");
          make_files();
          write_file("IDX.ALP.tmp", "temporary");
          write_file("IDX.tbl.tmp", "temporary");
          raise(signal_number);
        },
        ::testing::KilledBySignal(signal_number), "");
    for (const auto &name : runs_noted) EXPECT_FALSE(file_exists(name)) << name;
    for (const auto &name : lists_noted) EXPECT_FALSE(file_exists(name)) << name;
    EXPECT_FALSE(file_exists("00000001.AAA"));
    EXPECT_FALSE(file_exists("log.002"));
    EXPECT_FALSE(file_exists("IDX.ALP.tmp"));
    EXPECT_FALSE(file_exists("IDX.tbl.tmp"));
    for (const char *name : {"IDX.ALP", "indxerr.log", "indxfile.log", "notes.txt"})
      EXPECT_TRUE(file_exists(name)) << name;
  }
}

TEST_F(build_end_test, threads_of_the_build_leave_the_caught_signals_to_its_own) {
  sigset_t before, on_thread, after;
  pthread_sigmask(SIG_BLOCK, nullptr, &before);
  std::vector<std::thread> threads;
  ASSERT_TRUE(start_build_thread(threads, [&] { pthread_sigmask(SIG_BLOCK, nullptr, &on_thread); }));
  threads[0].join();
  pthread_sigmask(SIG_BLOCK, nullptr, &after);
  for (int signal_number : CAUGHT_SIGNALS) {
    EXPECT_EQ(sigismember(&on_thread, signal_number), 1) << signal_number;
    EXPECT_EQ(sigismember(&after, signal_number), sigismember(&before, signal_number));
  }
}

}  // namespace
