// Support for the fault-injection tests of wordcat: a run started in the
// background, so that a test can act while wordcat waits at a point it
// knows (a stepped run: wordcat waits for a key after every open while its
// journal cannot be opened and its standard input is a terminal of the
// test), a kill, a file-size limit, and snapshots of every file of the
// working directory for before/after comparisons.
#pragma once

#include "wordcat_support.h"

#include <signal.h>
#include <termios.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cerrno>
#include <chrono>
#include <functional>
#include <map>
#include <thread>

namespace faults_e2e {

using wordcat_e2e::run_result;

// How long a test waits for wordcat to reach a point before it gives up.
constexpr auto PATIENCE = std::chrono::seconds(60);
constexpr auto POLL_PAUSE = std::chrono::milliseconds(2);

// Every file of a folder: name and bytes.
using file_map = std::map<std::string, std::string>;

class fault_test : public wordcat_e2e::wordcat_test {
 protected:
  // Starts wordcat with ARGS in the working directory, standard input at
  // its end. IN_CHILD, when given, runs in the new process just before
  // wordcat takes its place (after the change of directory). One run at a
  // time.
  void start(const std::vector<std::string> &args, const std::function<void()> &in_child = {}) {
    ASSERT_EQ(child_, -1) << "a run is still going";
    program_argv command("wordcat", args);
    std::string out = console_path().string();
    child_ = fork();
    if (child_ == 0) {
      if (chdir(dir().c_str()) != 0) _exit(127);
      int in = open("/dev/null", O_RDONLY);
      int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      dup2(in, STDIN_FILENO);
      dup2(o, STDOUT_FILENO);
      if (in_child) in_child();
      execv(command.path.c_str(), command.argv.data());
      _exit(127);
    }
    ASSERT_GT(child_, 0);
  }

  // start, then finish.
  run_result run_with(const std::vector<std::string> &args, const std::function<void()> &in_child) {
    start(args, in_child);
    return finish();
  }

  // Waits for the run to end (killing it after PATIENCE) and returns its
  // exit status (-1 after a signal) and console.
  run_result finish() {
    int wait_status = 0;
    auto deadline = std::chrono::steady_clock::now() + PATIENCE;
    while (waitpid(child_, &wait_status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > deadline) {
        ADD_FAILURE() << "wordcat did not end; killed";
        kill(child_, SIGKILL);
        waitpid(child_, &wait_status, 0);
        break;
      }
      std::this_thread::sleep_for(POLL_PAUSE);
    }
    child_ = -1;
    run_result result{WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : -1,
                      wordcat_e2e::slurp(console_path()), "",
                      WIFSIGNALED(wait_status) ? WTERMSIG(wait_status) : 0};
    std::filesystem::remove(console_path());
    return result;
  }

  // Starts wordcat as start does, but stepped: the journal is made a
  // directory and standard input a terminal of this test, so that wordcat
  // waits for a key after every open it makes (it prints "\n ERROR fopenlog
  // file not open" first); step_until lets it go on one open at a time.
  // A stepped run is the sequential build (one worker): with more, workers
  // read and merge ahead of the opens it waits after.
  // ALSO, when given, runs in the new process as start's IN_CHILD does.
  // The terminal is raw unless COOKED (echo and whole lines, as a user's
  // shell leaves it).
  void start_stepped(const std::vector<std::string> &args,
                     const std::function<void()> &also = {}, bool cooked = false) {
    std::filesystem::create_directory(dir() / "indxfile.log");
    terminal_ = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(terminal_, 0);
    // wordcat must not hold this side: closing it here ends its waits.
    fcntl(terminal_, F_SETFD, FD_CLOEXEC);
    ASSERT_EQ(grantpt(terminal_), 0);
    ASSERT_EQ(unlockpt(terminal_), 0);
    std::string side = ptsname(terminal_);
    keys_sent_ = 0;
    start(args, [side, also, cooked] {
      if (also) also();
      setenv("WORDCAT_JOBS", "1", 1);
      int fd = open(side.c_str(), O_RDWR | O_NOCTTY);
      if (fd < 0) _exit(124);
      termios raw;
      if (!cooked && tcgetattr(fd, &raw) == 0) {
        cfmakeraw(&raw);
        tcsetattr(fd, TCSANOW, &raw);
      }
      dup2(fd, STDIN_FILENO);
      close(fd);
    });
  }

  // Lets a stepped run go on, one open at a time, until READY() holds while
  // wordcat waits after an open. False when the run ended first or PATIENCE
  // ran out.
  bool step_until(const std::function<bool()> &ready) {
    auto deadline = std::chrono::steady_clock::now() + PATIENCE;
    for (;;) {
      while (key_waits() < keys_sent_ + 1) {
        if (has_ended() || std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(POLL_PAUSE);
      }
      if (ready()) return true;
      if (write(terminal_, "k", 1) != 1) return false;
      ++keys_sent_;
    }
  }

  // step_until the file NAME of the working directory exists.
  bool step_until_exists(const std::string &name) {
    return step_until([this, name] {
      return std::filesystem::exists(std::filesystem::symlink_status(dir() / name));
    });
  }

  // The modes of a stepped run's terminal now.
  termios terminal_modes() const {
    termios modes = {};
    tcgetattr(terminal_, &modes);
    return modes;
  }

  // Lets a stepped run go on to its end without waiting again.
  void release() {
    if (terminal_ >= 0) close(terminal_);
    terminal_ = -1;
  }

  // Sends SIGNAL_NUMBER to the run (finish then reaps it).
  void signal_run(int signal_number) {
    ASSERT_GT(child_, 0);
    kill(child_, signal_number);
  }

  // Kills the run at once and reaps it.
  void kill_run() {
    ASSERT_GT(child_, 0);
    kill(child_, SIGKILL);
    int wait_status = 0;
    waitpid(child_, &wait_status, 0);
    child_ = -1;
    std::filesystem::remove(console_path());
  }

  // The run has ended (it is not reaped).
  bool has_ended() const {
    siginfo_t info = {};
    return waitid(P_PID, static_cast<id_t>(child_), &info, WEXITED | WNOHANG | WNOWAIT) != 0 ||
           info.si_pid != 0;
  }

  // Makes NAME a named pipe.
  void make_pipe(const std::string &name) const {
    ASSERT_EQ(mkfifo((dir() / name).c_str(), 0644), 0) << name;
  }

  // Every regular file of the working directory with its bytes.
  file_map snapshot() const {
    file_map files;
    for (const auto &entry : std::filesystem::directory_iterator(dir()))
      if (entry.is_regular_file() && !entry.is_symlink())
        files[entry.path().filename().string()] = wordcat_e2e::slurp(entry.path());
    return files;
  }

  void TearDown() override {
    if (child_ > 0) kill_run();
    release();
    wordcat_test::TearDown();
  }

 private:
  // The key waits wordcat has shown so far.
  size_t key_waits() const {
    std::string console = wordcat_e2e::slurp(console_path());
    size_t count = 0;
    for (size_t at = console.find(KEY_WAIT); at != std::string::npos;
         at = console.find(KEY_WAIT, at + 1))
      ++count;
    return count;
  }

  static constexpr const char *KEY_WAIT = "\n ERROR fopenlog file not open";

  std::filesystem::path console_path() const {
    return dir().parent_path() / (dir().filename().string() + ".console");
  }

  pid_t child_ = -1;  // the run started by start(), until finish() or kill_run()
  int terminal_ = -1;  // the terminal side of a stepped run's standard input
  size_t keys_sent_ = 0;
};

// The words of the alphabetic index ALP, in order.
inline std::vector<std::string> index_words(const std::string &alp) {
  std::vector<std::string> words;
  for (size_t at = 0; at < alp.size();) {
    size_t end = alp.find("\r\n", at);
    if (end == std::string::npos) break;
    words.push_back(alp.substr(at, std::min(alp.find(' ', at), end) - at));
    at = end + 2;
  }
  return words;
}

// For start's IN_CHILD: caps every file the run writes at BYTES
// (RLIMIT_FSIZE), with the signal the cap raises at its default (ending the
// process): wordcat ignores it itself, so a write past the cap fails as it
// does on a full disk.
inline void limit_file_size(rlim_t bytes) {
  signal(SIGXFSZ, SIG_DFL);
  struct rlimit limit = {bytes, bytes};
  if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(126);
}

}  // namespace faults_e2e
