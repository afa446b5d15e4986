// How wordcat ends when a build cannot complete: a list of more files than
// the index can number (refused before anything is written), a failure on
// its way (a full disk, a file-size cap, memory the system does not give)
// and SIGINT, SIGTERM or SIGHUP. Every way leaves the earlier index as it
// was, and no run file, run list or temporary of the build; a failure keeps
// the logs, a signal ends the process as the signal does.
#include "faults_support.h"

#include <gmock/gmock.h>

#include <sys/mount.h>

#include <random>
#include <regex>

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define QUARRY_UNDER_SANITIZER 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define QUARRY_UNDER_SANITIZER 1
#endif

namespace {

using ::testing::EndsWith;
using ::testing::HasSubstr;
using faults_e2e::file_map;
using wordcat_e2e::run_result;
namespace fs = std::filesystem;

const std::vector<std::string> index_files = {"IDX.ALP", "IDX.BIN", "IDX.TIB",
                                              "IDX.tbl", "IDX.sec", "IDX.LGF"};

// A run file, a run list, a temporary or the install mark: what a build
// that did not complete must not leave.
bool made_by_the_build(const std::string &name) {
  static const std::regex pattern(R"(([0-9a-f]{8}\.([A-Z])\2\2)|(log\.[0-9]{3})|(.*\.tmp))");
  return std::regex_match(name, pattern);
}

// COUNT words that no other text of SALT holds: "w", SALT, a number.
std::string numbered_words(int count, int salt) {
  std::string text;
  for (int i = 0; i < count; ++i) text += "w" + std::to_string(salt) + "x" + std::to_string(i) + "\r\n";
  return text;
}

class ending : public faults_e2e::fault_test {
 protected:
  // The folder the builds run in: the test's own, or one below it
  // (in_folder) where a test mounts a small disk.
  fs::path folder() const { return work_.empty() ? dir() : dir() / work_; }

  // TEXTS texts of WORDS words each, in the test's own folder, listed by
  // full path in LIST of the build's folder.
  void write_texts(const std::string &list, int texts, int words, int salt) const {
    std::string lines;
    for (int t = 0; t < texts; ++t) {
      std::string name = "s" + std::to_string(salt) + "t" + std::to_string(t) + ".txt";
      write_file(name, numbered_words(words, salt * 10000 + t));
      lines += (dir() / name).string() + "\r\n";
    }
    std::ofstream(folder() / list, std::ios::binary) << lines;
  }

  // A build in the build's folder (CHANGE, when given, runs in wordcat's
  // process before it starts).
  run_result build(const std::vector<std::string> &args,
                   const std::function<void()> &change = {}) {
    std::string sub = work_;
    return run_with(args, [sub, change] {
      if (!sub.empty() && chdir(sub.c_str()) != 0) _exit(125);
      if (change) change();
    });
  }

  // The index files of the build's folder, and its run files, run lists
  // and temporaries.
  file_map index_and_runs() const {
    file_map found;
    for (const auto &entry : fs::directory_iterator(folder())) {
      std::string name = entry.path().filename().string();
      if (made_by_the_build(name) ||
          std::find(index_files.begin(), index_files.end(), name) != index_files.end())
        found[name] = wordcat_e2e::slurp(entry.path());
    }
    return found;
  }

  // The earlier index the failing builds run over: two small texts.
  void build_earlier_index() {
    write_texts("earlier.lst", 2, 20, 9);
    std::ofstream(folder() / "noise.wds");
    ASSERT_EQ(build({"earlier.lst", "none", "IDX"}).status, 0);
    earlier_ = index_and_runs();
  }

  // The build's folder holds the earlier index as it was and nothing the
  // ended build made (the earlier build's run lists may be left, unchanged,
  // by a build ended before it removed them); with LOGS, its logs are there.
  void expect_ended_cleanly(bool logs) const {
    file_map now = index_and_runs();
    for (const std::string &name : index_files)
      EXPECT_TRUE(now[name] == earlier_.at(name)) << name << " changed";
    for (const auto &[name, bytes] : now) {
      auto earlier = earlier_.find(name);
      EXPECT_TRUE(earlier != earlier_.end() && earlier->second == bytes) << name << " left";
    }
    if (logs) {
      EXPECT_TRUE(fs::is_regular_file(folder() / "indxerr.log"));
      EXPECT_TRUE(fs::exists(folder() / "indxfile.log"));
    }
  }

  std::string work_;  // the build's folder below the test's, "" for the test's own
  file_map earlier_;  // the earlier index's files and run lists
};

// ---- refused before anything is written ----------------------------------------

struct too_many_case {
  int files;
  int jobs;
};

[[maybe_unused]] void PrintTo(const too_many_case &c, std::ostream *os) {
  *os << c.files << " files, -j " << c.jobs;
}

class too_many_files : public ending, public ::testing::WithParamInterface<too_many_case> {};

TEST_P(too_many_files, are_refused_before_anything_is_written) {
  // One small text listed again and again: every listed file is a document
  // at least, so the build could never number them all.
  const too_many_case &c = GetParam();
  build_earlier_index();
  std::string list;
  for (int i = 0; i < c.files; ++i) list += "s9t0.txt\n";
  write_file("many.lst", list);
  file_map before = snapshot();
  run_result r = build({"-j", std::to_string(c.jobs), "many.lst", "none", "IDX"});
  EXPECT_EQ(r.status, 1);
  EXPECT_THAT(r.console,
              EndsWith("\n" + std::to_string(c.files) +
                       " file(s) to be indexed    "
                       "\n ERROR -- more than 65535 documents: the index cannot number them"
                       "\n the list names " + std::to_string(c.files) +
                       " files, and every file is one document at least: split it into lists"
                       " of at most 65535 files, each indexed on its own"));
  EXPECT_TRUE(snapshot() == before) << "the folder changed";
}

INSTANTIATE_TEST_SUITE_P(limits, too_many_files,
                         ::testing::Values(too_many_case{65536, 1}, too_many_case{66000, 1},
                                           too_many_case{66000, 8}));

// ---- failures on the way ---------------------------------------------------------

// A tmpfs of a few MB mounted at a folder for the test's time.
class small_disk {
 public:
  // MOUNT false: a plain folder.
  small_disk(const fs::path &at, bool mount_it) : at_(at) {
    fs::create_directory(at);
    mounted_ = mount_it && mount("tmpfs", at.c_str(), "tmpfs", 0, "size=3m") == 0;
  }
  ~small_disk() {
    if (mounted_) umount2(at_.c_str(), MNT_DETACH);
  }
  small_disk(const small_disk &) = delete;
  small_disk &operator=(const small_disk &) = delete;
  bool mounted() const { return mounted_; }

 private:
  fs::path at_;
  bool mounted_ = false;
};

struct failure_case {
  const char *name;
  bool full_disk;   // the build runs on a 3 MB disk
  rlim_t cap;       // a file-size cap (0: none)
  int texts;        // texts of WORDS distinct words
  int words;
  int jobs;
  const char *console;  // the console holds it (nullptr: an error's line)
};

[[maybe_unused]] void PrintTo(const failure_case &c, std::ostream *os) { *os << c.name; }

const failure_case failure_cases[] = {
    // 40 runs of about 90 KB fill the disk in the indexing pass (on
    // workers the runs made ahead take room too: what fails first varies)
    {"full_disk", true, 0, 40, 7000, 1, "\nfprintf error in hackfile"},
    {"full_disk_on_workers", true, 0, 40, 7000, 8, nullptr},
    // a run past the cap: report 20, with later runs made ahead on workers
    {"run_past_a_file_size_cap", false, 64 * 1024, 6, 7000, 8, "\nfprintf error in hackfile"},
    // the alphabetic index (18,000 lines of 42 bytes) past the cap, after
    // an intermediate pass whose first run (300 KB) fits
    {"index_past_a_file_size_cap", false, 400 * 1024, 12, 1500, 8,
     "\n ERROR printing to alpha_index_file"},
};

class failed_build : public ending, public ::testing::WithParamInterface<failure_case> {};

TEST_P(failed_build, leaves_its_logs_and_the_earlier_index) {
  const failure_case &c = GetParam();
  work_ = "work";
  small_disk disk(dir() / work_, c.full_disk);
  if (c.full_disk && !disk.mounted()) GTEST_SKIP() << "no tmpfs can be mounted here";
  build_earlier_index();
  write_texts("big.lst", c.texts, c.words, 1);
  rlim_t cap = c.cap;
  run_result r = build({"-j", std::to_string(c.jobs), "big.lst", "none", "IDX"}, [cap] {
    if (cap > 0) faults_e2e::limit_file_size(cap);
  });
  EXPECT_EQ(r.status, 1) << r.console;
  if (c.console != nullptr) {
    EXPECT_THAT(r.console, HasSubstr(c.console));
  } else {
    EXPECT_THAT(r.console, ::testing::ContainsRegex("\n.*(ERROR|error)"));
  }
  expect_ended_cleanly(true);
}

INSTANTIATE_TEST_SUITE_P(ways, failed_build, ::testing::ValuesIn(failure_cases),
                         [](const auto &info) { return std::string(info.param.name); });

// ---- signals ----------------------------------------------------------------------

const int caught_signals[] = {SIGINT, SIGTERM, SIGHUP};

// A point of a stepped (sequential) build: the file whose making marks it.
struct signal_point {
  const char *name;
  const char *made;
};

const signal_point signal_points[] = {
    {"indexing", "00000003.AAA"},
    {"intermediate_pass", "00000001.BBB"},
    {"final_pass", "IDX.ALP.tmp"},
};

class signalled_build : public ending, public ::testing::WithParamInterface<signal_point> {};

TEST_P(signalled_build, dies_of_the_signal_having_removed_what_it_made) {
  // Eleven texts: an intermediate pass before the final one. The build
  // waits after each open (stepped) and is signalled there.
  const signal_point &point = GetParam();
  build_earlier_index();
  write_texts("big.lst", 11, 300, 1);
  for (int signal_number : caught_signals) {
    fs::remove(dir() / "indxfile.log");  // a stepped run's journal is a folder
    start_stepped({"big.lst", "none", "IDX"});
    ASSERT_TRUE(step_until_exists(point.made)) << point.made;
    signal_run(signal_number);
    run_result r = finish();
    release();
    EXPECT_EQ(r.signal, signal_number) << "status " << r.status;
    expect_ended_cleanly(false);
    EXPECT_TRUE(fs::is_regular_file(dir() / "indxerr.log"));
    fs::remove(dir() / "indxfile.log");
  }
}

INSTANTIATE_TEST_SUITE_P(points, signalled_build, ::testing::ValuesIn(signal_points),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(ending, a_signal_during_a_key_wait_gives_the_terminal_its_modes_back) {
  // The wait reads its key without echo; a build ended there by a signal
  // leaves the user's terminal as it found it.
  write_texts("big.lst", 11, 300, 1);
  for (int signal_number : caught_signals) {
    fs::remove(dir() / "indxfile.log");
    start_stepped({"big.lst", "none", "IDX"}, {}, true);
    ASSERT_TRUE(step_until_exists("00000003.AAA"));
    EXPECT_EQ(terminal_modes().c_lflag & ECHO, 0u) << "not waiting for a key";
    signal_run(signal_number);
    run_result r = finish();
    EXPECT_EQ(r.signal, signal_number);
    termios after = terminal_modes();
    EXPECT_NE(after.c_lflag & ECHO, 0u) << "signal " << signal_number;
    EXPECT_NE(after.c_lflag & ICANON, 0u) << "signal " << signal_number;
    release();
  }
  fs::remove(dir() / "indxfile.log");
}

TEST_F(ending, a_signal_ignored_when_the_build_starts_stays_ignored) {
  // nohup and background jobs start a program with SIGHUP or SIGINT
  // ignored: the build then goes on to its end.
  write_texts("big.lst", 11, 300, 1);
  start_stepped({"big.lst", "none", "IDX"}, [] { signal(SIGHUP, SIG_IGN); });
  ASSERT_TRUE(step_until_exists("00000001.BBB"));
  signal_run(SIGHUP);
  release();
  run_result r = finish();
  EXPECT_EQ(r.signal, 0);
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(file_exists("IDX.ALP"));
}

// The first group of the last match of PATTERN in TEXT ("" for none).
std::string last_match(const std::string &text, const std::regex &pattern) {
  std::string last;
  for (std::sregex_iterator at(text.begin(), text.end(), pattern), end; at != end; ++at)
    last = (*at)[1];
  return last;
}

const std::regex run_note("output to file ([0-9a-f]{8}\\.AAA)");
const std::regex journal_run("  ([0-9a-f]{8}\\.AAA)  wb  ");

TEST_F(ending, signals_at_any_moment_of_a_build_on_jobs_workers) {
  // A build of 400 texts (two intermediate passes) on eight workers,
  // signalled at random moments of its span: it dies of the signal having
  // removed what it made, or it had completed.
  write_texts("big.lst", 400, 200, 1);
  auto started = std::chrono::steady_clock::now();
  ASSERT_EQ(build({"-j", "8", "big.lst", "none", "IDX"}).status, 0);
  const auto span = std::chrono::duration_cast<std::chrono::microseconds>(
                        std::chrono::steady_clock::now() - started)
                        .count();
  const file_map built = index_and_runs();
  build_earlier_index();
  std::mt19937 random(21);
  int died = 0;
  for (int round = 0; round < 12; ++round) {
    int signal_number = caught_signals[round % 3];
    start({"-j", "8", "big.lst", "none", "IDX"},
          [] { setenv("ASAN_OPTIONS", "detect_leaks=0", 1); });
    std::this_thread::sleep_for(std::chrono::microseconds(random() % (span * 9 / 10 + 1)));
    signal_run(signal_number);
    run_result r = finish();
    // Ended once its install had begun, it is complete: the installer
    // goes on by itself, for a few renames.
    for (int wait = 0; wait < 200 && file_exists("IDX.tmp"); ++wait)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    for (int wait = 0; wait < 200; ++wait) {
      file_map now = index_and_runs();
      bool earlier = true;
      for (const std::string &name : index_files) earlier = earlier && now[name] == earlier_.at(name);
      if (earlier || now == built) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (r.signal == 0 || index_and_runs() == built) {  // it had completed
      EXPECT_TRUE(r.signal == signal_number || r.status == 0) << r.status << r.console;
      EXPECT_TRUE(index_and_runs() == built) << "round " << round;
      build_earlier_index();
      continue;
    }
    ++died;
    EXPECT_EQ(r.signal, signal_number) << "round " << round;
    expect_ended_cleanly(false);
    // The logs' gathered blocks were written at the signal: once the
    // journal names a run, the error log (this build's by then) reports
    // the same last one, or the one before (the signal came between the
    // run's journal entry and its report).
    std::string journal_last = last_match(read_file("indxfile.log"), journal_run);
    if (!journal_last.empty()) {
      std::string reported = last_match(read_file("indxerr.log"), run_note);
      ASSERT_FALSE(reported.empty()) << "round " << round;
      long behind = std::stol(journal_last, nullptr, 16) - std::stol(reported, nullptr, 16);
      EXPECT_TRUE(behind == 0 || behind == 1)
          << "round " << round << ": " << journal_last << " journalled, " << reported
          << " reported";
    }
  }
  std::printf("signalled builds: %d of 12 died of the signal\n", died);
  EXPECT_GT(died, 0);
}

// ---- memory the system does not give -----------------------------------------------

class memory_limit : public ending, public ::testing::WithParamInterface<int> {};

TEST_P(memory_limit, ends_the_build_with_a_message_or_lets_it_complete) {
  // 3000 small texts on eight workers with the address space capped: the
  // build completes, on fewer workers if need be, or ends with a message,
  // status 1, the earlier index kept.
#ifdef QUARRY_UNDER_SANITIZER
  GTEST_SKIP() << "a sanitizer's shadow memory needs more address space than any cap leaves";
#endif
  build_earlier_index();
  write_texts("big.lst", 3000, 40, 1);
  rlim_t bytes = static_cast<rlim_t>(GetParam()) << 20;
  run_result r = build({"-q", "-j", "8", "big.lst", "none", "IDX"}, [bytes] {
    struct rlimit limit = {bytes, bytes};
    if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(126);
  });
  EXPECT_EQ(r.signal, 0) << "a crash: " << r.console;
  ASSERT_TRUE(r.status == 0 || r.status == 1) << r.status << r.console;
  if (r.status == 1) {
    EXPECT_THAT(r.console, HasSubstr("ERROR")) << r.console;
    expect_ended_cleanly(true);
  } else {
    EXPECT_FALSE(files_with_extension("tmp").size() > 0);
  }
}

INSTANTIATE_TEST_SUITE_P(megabytes, memory_limit, ::testing::Values(96, 160, 256, 512));

}  // namespace
