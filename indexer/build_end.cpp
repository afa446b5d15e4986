// The end of a build that does not complete: its own files removed.
#include "indexer/build_end.h"

#include "indexer/build_files.h"
#include "indexer/build_state.h"
#include "indexer/gathered_file.h"
#include "indexer/index_files.h"
#include "indexer/jobs.h"
#include "indexer/journal.h"

#include <unistd.h>

#include <csignal>
#include <string>
#include <vector>

namespace {

constexpr int CAUGHT_COUNT = static_cast<int>(sizeof CAUGHT_SIGNALS / sizeof CAUGHT_SIGNALS[0]);

struct ending_state {
  bool armed = false;
  struct sigaction replaced[CAUGHT_COUNT] = {};  // what each handler replaced
  bool handled[CAUGHT_COUNT] = {};               // a handler of ours is set
};

ending_state ending;

// SIGINT, SIGTERM, SIGHUP during the build (see build_end.h).
void end_at_signal(int signal_number) {
  console_give_back_at_signal();
  close_file_creation();
  flush_gathered_files_at_signal();  // the logs whole, where it can be
  if (!index_install_begun()) remove_build_files_at_signal();
  struct sigaction plain = {};
  plain.sa_handler = SIG_DFL;
  sigemptyset(&plain.sa_mask);
  sigaction(signal_number, &plain, nullptr);
  sigset_t own;
  sigemptyset(&own);
  sigaddset(&own, signal_number);
  pthread_sigmask(SIG_UNBLOCK, &own, nullptr);
  raise(signal_number);
  _exit(128 + signal_number);  // not reached: the signal ends the process
}

}  // namespace

void end_build_cleanly(const char *index_name) {
  keep_failure_memory();
  on_indexer_fail(remove_build_files);
  if (ending.armed) return;
  std::vector<std::string> temporaries;
  for (const std::string &name : index_file_names(index_name))
    temporaries.push_back(temporary_name(name));
  expect_temporaries(temporaries);  // before a handler may read them
  struct sigaction handler = {};
  handler.sa_handler = end_at_signal;
  sigemptyset(&handler.sa_mask);
  for (int signal_number : CAUGHT_SIGNALS) sigaddset(&handler.sa_mask, signal_number);
  for (int i = 0; i < CAUGHT_COUNT; ++i) {
    ending.handled[i] = false;
    if (sigaction(CAUGHT_SIGNALS[i], nullptr, &ending.replaced[i]) != 0) continue;
    // a signal the build was started to ignore (nohup, a background job) stays ignored
    if (ending.replaced[i].sa_handler == SIG_IGN) continue;
    ending.handled[i] = sigaction(CAUGHT_SIGNALS[i], &handler, nullptr) == 0;
  }
  ending.armed = true;
}

void build_end_reached() {
  if (!ending.armed) return;
  for (int i = 0; i < CAUGHT_COUNT; ++i)
    if (ending.handled[i]) sigaction(CAUGHT_SIGNALS[i], &ending.replaced[i], nullptr);
  ending.armed = false;
}
