// Safe files, end to end: one build per folder (a second one is refused at
// once; two started together never mix their runs); no name wordcat writes
// is followed when it is a link, a pipe or a second link to a file; every
// file it reads is a regular file (the source list may also be a pipe, read
// once); the key wait reads only a terminal; a refused build leaves an
// earlier index as it was; and a rebuild killed at any moment leaves the
// old index whole, and the next build clears what the killed one left.
#include "faults_support.h"

#include <gmock/gmock.h>

#include <sys/file.h>

#include <random>

namespace {

using ::testing::EndsWith;
using ::testing::HasSubstr;
using faults_e2e::fault_test;
using faults_e2e::file_map;
using wordcat_e2e::run_result;
using wordcat_e2e::slurp;

const std::string banner = std::string(24, '\n') + "\nQuarry Indexer  version 1.52";
const std::string busy = "\n ERROR -- another wordcat is building in this folder: nothing is done";
const std::vector<std::string> index_suffixes = {".tbl", ".sec", ".TIB", ".LGF", ".ALP", ".BIN"};

void append(const std::filesystem::path &path, const std::string &bytes) {
  std::ofstream(path, std::ios::binary | std::ios::app) << bytes;
}

class safe_files : public fault_test {
 protected:
  // COUNT small texts "PREFIXn.txt" of a few words each (and EXTRA), and the
  // list LIST of them: one run per text.
  void write_corpus(const std::string &list, const std::string &prefix, int count,
                    const std::string &extra = "") {
    std::string names;
    for (int i = 0; i < count; ++i) {
      std::string name = prefix + std::to_string(i) + ".txt";
      write_file(name, "The " + prefix + " number" + std::to_string(i) +
                           " sat on the mat with license words " + extra + "\r\n");
      names += name + "\r\n";
    }
    write_file(list, names);
  }

  // The index files of index NAME, by suffix.
  file_map index_files(const std::string &name) const {
    file_map files;
    for (const auto &suffix : index_suffixes) files[suffix] = read_file(name + suffix);
    return files;
  }

  // The regular files of the folder that a build only reads.
  file_map inputs() const {
    file_map all = snapshot();
    file_map kept;
    for (const auto &[name, bytes] : all)
      if (name.size() > 4 && (name.compare(name.size() - 4, 4, ".txt") == 0 ||
                              name.compare(name.size() - 4, 4, ".lst") == 0))
        kept[name] = bytes;
    kept["noise.wds"] = all["noise.wds"];
    return kept;
  }

  // Starts wordcat in the folder, its console into CONSOLE; returns its id.
  pid_t spawn(const std::vector<std::string> &args, const std::filesystem::path &console) const {
    program_argv command("wordcat", args);
    pid_t child = fork();
    if (child == 0) {
      if (chdir(dir().c_str()) != 0) _exit(127);
      int in = open("/dev/null", O_RDONLY);
      int out = open(console.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      dup2(in, STDIN_FILENO);
      dup2(out, STDOUT_FILENO);
      execv(command.path.c_str(), command.argv.data());
      _exit(127);
    }
    return child;
  }

  static int reap(pid_t child) {
    int wait_status = 0;
    waitpid(child, &wait_status, 0);
    return WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : -1;
  }
};

// ---- one build per folder ----------------------------------------------------------

TEST_F(safe_files, second_build_in_a_busy_folder_is_refused_at_once) {
  write_corpus("a.lst", "alpha", 2);
  ASSERT_EQ(run({"a.lst", "XXXXXXX", "IDX"}).status, 0);
  file_map before = snapshot();
  // This process holds the folder as a running build does.
  int held = open(dir().c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(held, 0);
  ASSERT_EQ(flock(held, LOCK_EX | LOCK_NB), 0);
  run_result r = run({"a.lst", "XXXXXXX", "IDX"});
  close(held);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.console, banner + busy);
  EXPECT_EQ(snapshot(), before);
}

TEST_F(safe_files, two_builds_started_together_never_mix) {
  // Two lists and two index names in one folder, started at random offsets:
  // each time one is refused, or both complete one after the other; the
  // inputs never change, and a completed build's index is a clean one's.
  write_corpus("a.lst", "alpha", 12);
  write_corpus("b.lst", "bravo", 12, "extra");
  const std::vector<std::string> a = {"a.lst", "XXXXXXX", "IDXA"};
  const std::vector<std::string> b = {"b.lst", "XXXXXXX", "IDXB"};
  auto started = std::chrono::steady_clock::now();
  ASSERT_EQ(run(a).status, 0);
  auto took = std::chrono::steady_clock::now() - started;
  ASSERT_EQ(run(b).status, 0);
  const file_map clean_a = index_files("IDXA"), clean_b = index_files("IDXB");
  const file_map inputs_before = inputs();
  const auto span = std::chrono::duration_cast<std::chrono::microseconds>(took).count();
  std::mt19937 random(13);
  int refused = 0, both = 0;
  for (int trial = 0; trial < 50; ++trial) {
    file_map before_a = index_files("IDXA"), before_b = index_files("IDXB");
    auto offset = std::chrono::microseconds(random() % (span + 1));
    std::filesystem::path console_a = dir().parent_path() / (dir().filename().string() + ".a");
    std::filesystem::path console_b = dir().parent_path() / (dir().filename().string() + ".b");
    pid_t first = spawn(a, console_a);
    std::this_thread::sleep_for(offset);
    pid_t second = spawn(b, console_b);
    int status_a = reap(first), status_b = reap(second);
    std::string out_a = slurp(console_a), out_b = slurp(console_b);
    std::filesystem::remove(console_a);
    std::filesystem::remove(console_b);
    ASSERT_TRUE(status_a == 0 || status_b == 0) << trial;
    for (auto [status, out, name, clean, before] :
         {std::tuple{status_a, out_a, "IDXA", clean_a, before_a},
          std::tuple{status_b, out_b, "IDXB", clean_b, before_b}}) {
      if (status == 0) {
        EXPECT_EQ(index_files(name), clean) << trial << " " << name;
      } else {
        EXPECT_EQ(status, 1) << trial << " " << name;
        EXPECT_EQ(out, banner + busy) << trial << " " << name;
        EXPECT_EQ(index_files(name), before) << trial << " " << name;
        ++refused;
      }
    }
    if (status_a == 0 && status_b == 0) ++both;
    ASSERT_EQ(inputs(), inputs_before) << trial;
  }
  std::printf("two builds: %d refused, %d both completed\n", refused, both);
}

// ---- names wordcat writes -------------------------------------------------------

enum class unsafe { link_to_victim, dangling_link, hard_link_to_victim, named_pipe, link_to_device };

struct unsafe_output_case {
  const char *name;
  const char *output;
  unsafe kind;
  const char *shown;  // how the refusal names what stands there
};

[[maybe_unused]] void PrintTo(const unsafe_output_case &c, std::ostream *os) { *os << c.name; }

const unsafe_output_case unsafe_output_cases[] = {
    {"journal_link", "indxfile.log", unsafe::link_to_victim, "a symbolic link"},
    {"error_log_link", "indxerr.log", unsafe::link_to_victim, "a symbolic link"},
    {"run_list_link", "log.000", unsafe::link_to_victim, "a symbolic link"},
    {"run_file_link", "00000000.AAA", unsafe::link_to_victim, "a symbolic link"},
    {"later_run_file_link", "00000003.BBB", unsafe::link_to_victim, "a symbolic link"},
    {"alphabetic_link", "IDX.ALP", unsafe::link_to_victim, "a symbolic link"},
    {"binary_link", "IDX.BIN", unsafe::link_to_victim, "a symbolic link"},
    {"titles_link", "IDX.TIB", unsafe::link_to_victim, "a symbolic link"},
    {"merge_log_link", "IDX.LGF", unsafe::link_to_victim, "a symbolic link"},
    {"table_link", "IDX.tbl", unsafe::link_to_victim, "a symbolic link"},
    {"section_link", "IDX.sec", unsafe::link_to_victim, "a symbolic link"},
    {"temporary_link", "IDX.ALP.tmp", unsafe::link_to_victim, "a symbolic link"},
    {"journal_dangling", "indxfile.log", unsafe::dangling_link, "a symbolic link"},
    {"alphabetic_dangling", "IDX.ALP", unsafe::dangling_link, "a symbolic link"},
    {"run_file_dangling", "00000000.AAA", unsafe::dangling_link, "a symbolic link"},
    {"error_log_hard_link", "indxerr.log", unsafe::hard_link_to_victim,
     "a file with more than one link"},
    {"binary_hard_link", "IDX.BIN", unsafe::hard_link_to_victim, "a file with more than one link"},
    {"section_hard_link", "IDX.sec", unsafe::hard_link_to_victim,
     "a file with more than one link"},
    {"journal_pipe", "indxfile.log", unsafe::named_pipe, "a named pipe"},
    {"run_list_pipe", "log.000", unsafe::named_pipe, "a named pipe"},
    {"titles_pipe", "IDX.TIB", unsafe::named_pipe, "a named pipe"},
    {"alphabetic_pipe", "IDX.ALP", unsafe::named_pipe, "a named pipe"},
    {"table_full_device", "IDX.tbl", unsafe::link_to_device, "a symbolic link"},
    {"error_log_full_device", "indxerr.log", unsafe::link_to_device, "a symbolic link"},
};

class unsafe_output : public safe_files, public ::testing::WithParamInterface<unsafe_output_case> {};

TEST_P(unsafe_output, is_refused_before_anything_is_written) {
  const unsafe_output_case &c = GetParam();
  std::filesystem::create_directory(dir() / "other");
  write_file("other/v.txt", "the victim's own words\r\n");
  write_corpus("a.lst", "alpha", 2);
  switch (c.kind) {
    case unsafe::link_to_victim:
      std::filesystem::create_symlink("other/v.txt", dir() / c.output);
      break;
    case unsafe::dangling_link:
      std::filesystem::create_symlink("other/made.txt", dir() / c.output);
      break;
    case unsafe::hard_link_to_victim:
      std::filesystem::create_hard_link(dir() / "other/v.txt", dir() / c.output);
      break;
    case unsafe::named_pipe:
      make_pipe(c.output);
      break;
    case unsafe::link_to_device:
      std::filesystem::create_symlink("/dev/full", dir() / c.output);
      break;
  }
  file_map before = snapshot();
  std::set<std::string> names = files();
  run_result r = run_with({"a.lst", "XXXXXXX", "IDX"}, {});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.console, banner + "\n ERROR -- the output file " + c.output + " is " + c.shown +
                           ": nothing is done");
  EXPECT_EQ(files(), names);
  EXPECT_EQ(snapshot(), before);
  EXPECT_EQ(read_file("other/v.txt"), "the victim's own words\r\n");
  EXPECT_FALSE(file_exists("other/made.txt"));
}

INSTANTIATE_TEST_SUITE_P(names, unsafe_output, ::testing::ValuesIn(unsafe_output_cases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(safe_files, noise_file_that_is_an_output_is_refused) {
  write_file("noise.wds", "the and\r\n");
  write_corpus("a.lst", "alpha", 1);
  for (const char *output : {"indxerr.log", "indxfile.log", "IDX.tbl", "log.000"}) {
    std::filesystem::create_hard_link(dir() / "noise.wds", dir() / output);
    file_map before = snapshot();
    run_result r = run({"a.lst", "XXXXXXX", "IDX"});
    EXPECT_EQ(r.status, 1) << output;
    EXPECT_EQ(r.console, banner + "\n ERROR -- the noise_file noise.wds is " + output +
                             ", which this run writes or deletes: nothing is done")
        << output;
    EXPECT_EQ(snapshot(), before) << output;
    std::filesystem::remove(dir() / output);
  }
  EXPECT_EQ(read_file("noise.wds"), "the and\r\n");
}

// ---- what wordcat reads ---------------------------------------------------------

struct unreadable_case {
  const char *name;
  std::string console_end;
  std::set<std::string> left;  // beside the inputs
};

[[maybe_unused]] void PrintTo(const unreadable_case &c, std::ostream *os) { *os << c.name; }

const unreadable_case unreadable_cases[] = {
    {"noise_pipe", "\nTesting file number: 1\n1 file(s) to be indexed    "
                   "\n ERROR -- cant open file noise.wds", {}},
    {"listed_pipe", "\ncan't open textfile  listed.fifo  ", {"indxerr.log"}},
    {"listed_zero_device", "\ncan't open textfile  /dev/zero  ", {"indxerr.log"}},
    {"listed_terminal_device", "\ncan't open textfile  /dev/tty  ", {"indxerr.log"}},
    {"list_device", "\ncan't open list_of_files_file  /dev/zero  ", {"indxerr.log"}},
};

class unreadable_input : public safe_files,
                         public ::testing::WithParamInterface<unreadable_case> {};

TEST_P(unreadable_input, is_a_file_that_cannot_be_opened_and_never_hangs) {
  const unreadable_case &c = GetParam();
  std::string list = "a.lst";
  const std::string name = c.name;
  if (name == "noise_pipe") {
    write_corpus("a.lst", "alpha", 1);
    std::filesystem::remove(dir() / "noise.wds");
    make_pipe("noise.wds");
  } else if (name == "listed_pipe") {
    make_pipe("listed.fifo");
    write_file("a.lst", "listed.fifo\r\n");
  } else if (name == "list_device") {
    list = "/dev/zero";
  } else {
    write_file("a.lst", std::string(name == "listed_zero_device" ? "/dev/zero" : "/dev/tty") + "\r\n");
  }
  std::set<std::string> names = files();
  run_result r = run_with({list, "XXXXXXX", "IDX"}, {});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.console, banner + c.console_end);
  std::set<std::string> expected = names;
  expected.insert(c.left.begin(), c.left.end());
  EXPECT_EQ(files(), expected);
}

INSTANTIATE_TEST_SUITE_P(inputs, unreadable_input, ::testing::ValuesIn(unreadable_cases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(safe_files, source_list_from_a_pipe_is_read_once_for_both_passes) {
  // Over an earlier index of other texts: the pipe's list gives the index a
  // regular list of the same lines gives.
  write_corpus("b.lst", "bravo", 3);
  write_corpus("a.lst", "alpha", 3);
  ASSERT_EQ(run({"a.lst", "XXXXXXX", "IDX"}).status, 0);
  const file_map from_file = index_files("IDX");
  ASSERT_EQ(run({"b.lst", "XXXXXXX", "IDX"}).status, 0);
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  std::string list = read_file("a.lst");
  ASSERT_EQ(write(ends[1], list.data(), list.size()), static_cast<ssize_t>(list.size()));
  close(ends[1]);
  int from = ends[0];
  run_result r = run_with({"/dev/stdin", "XXXXXXX", "IDX"}, [from] { dup2(from, STDIN_FILENO); });
  close(from);
  EXPECT_EQ(r.status, 0);
  EXPECT_THAT(r.console, EndsWith("\n3 documents encountered    "));
  EXPECT_EQ(index_files("IDX"), from_file);
  // A named pipe whose writer comes, writes the list and goes.
  ASSERT_EQ(run({"b.lst", "XXXXXXX", "IDX"}).status, 0);
  make_pipe("list.fifo");
  std::thread writer([this, list] {
    std::ofstream(dir() / "list.fifo", std::ios::binary) << list;
  });
  r = run({"list.fifo", "XXXXXXX", "IDX"});
  writer.join();
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(index_files("IDX"), from_file);
}

// ---- the key wait -----------------------------------------------------------------

TEST_F(safe_files, key_wait_reads_nothing_of_an_input_that_is_no_terminal) {
  // The journal cannot be opened: every open is shown, and waits for a key
  // only at a terminal. A file given as standard input keeps its offset; a
  // pipe whose writer never ends does not stop the build.
  write_corpus("a.lst", "alpha", 2);
  std::filesystem::create_directory(dir() / "indxfile.log");
  write_file("input.dat", "twenty bytes of data");
  int file = open((dir() / "input.dat").c_str(), O_RDONLY);
  ASSERT_GE(file, 0);
  run_result r = run_with({"a.lst", "XXXXXXX", "IDX"}, [file] { dup2(file, STDIN_FILENO); });
  EXPECT_EQ(r.status, 0);
  EXPECT_THAT(r.console, HasSubstr("\n ERROR fopenlog file not open"));
  EXPECT_EQ(lseek(file, 0, SEEK_CUR), 0);
  close(file);
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  int from = ends[0];
  r = run_with({"a.lst", "XXXXXXX", "IDX"}, [from] { dup2(from, STDIN_FILENO); });
  close(ends[0]);
  close(ends[1]);
  EXPECT_EQ(r.status, 0);
  EXPECT_THAT(r.console, EndsWith("\n2 documents encountered    "));
}

// ---- a refused build over an earlier index --------------------------------------

struct refusal_case {
  const char *name;
  std::function<void(const std::filesystem::path &dir)> prepare;
  std::vector<std::string> args;
  std::string console_end;
};

[[maybe_unused]] void PrintTo(const refusal_case &c, std::ostream *os) { *os << c.name; }

const refusal_case refusal_cases[] = {
    {"list_name_mistyped", [](const auto &) {}, {"a.lsx", "###", "IDX"},
     "\ncan't open list_of_files_file  a.lsx  "},
    {"listed_file_missing",
     [](const auto &dir) { append(dir / "a.lst", "gone.txt\r\n"); },
     {"a.lst", "###", "IDX"}, "\nTesting file number: 3\ncan't open textfile  gone.txt  "},
    {"noise_file_missing", [](const auto &dir) { std::filesystem::remove(dir / "noise.wds"); },
     {"a.lst", "###", "IDX"}, "\n3 file(s) to be indexed    \n ERROR -- cant open file noise.wds"},
    {"index_name_of_a_bad_first_character", [](const auto &) {}, {"a.lst", "###", "_IDX"},
     "\n3 file(s) to be indexed    \n BAD INDEX FILE NAME"},
    {"quoted_separator", [](const auto &) {}, {"a.lst", "\"###\"", "IDX"},
     "\nDON'T quote document_separator_marker    "},
    {"alphabetic_index_name_taken_by_a_folder",
     [](const auto &dir) { std::filesystem::create_directory(dir / "IDX.ALP.tmp"); },
     {"a.lst", "###", "IDX"}, "\nFILE ERROR 9 -- can't open alpha index file IDX.ALP"},
    {"run_file_name_a_link",
     [](const auto &dir) {
       append(dir / "v.dat", "not an input");
       std::filesystem::create_symlink("v.dat", dir / "00000002.AAA");
     },
     {"a.lst", "###", "IDX"},
     "\n ERROR -- the output file 00000002.AAA is a symbolic link: nothing is done"},
};

class refused_over_an_index : public safe_files,
                              public ::testing::WithParamInterface<refusal_case> {};

TEST_P(refused_over_an_index, leaves_the_earlier_index_and_the_folder_as_they_were) {
  const refusal_case &c = GetParam();
  write_corpus("a.lst", "alpha", 3);
  ASSERT_EQ(run({"a.lst", "###", "IDX"}).status, 0);
  c.prepare(dir());
  file_map before = snapshot();
  std::set<std::string> names = files();
  run_result r = run(c.args);
  EXPECT_EQ(r.status, 1);
  EXPECT_THAT(r.console, EndsWith(c.console_end));
  // Only a numbered report adds its record to the error log.
  file_map after = snapshot();
  before.erase("indxerr.log");
  after.erase("indxerr.log");
  EXPECT_EQ(after, before);
  EXPECT_EQ(files(), names);
}

INSTANTIATE_TEST_SUITE_P(refusals, refused_over_an_index, ::testing::ValuesIn(refusal_cases),
                         [](const auto &info) { return std::string(info.param.name); });

// ---- killed rebuilds ----------------------------------------------------------------

// What wordfind answers, query by query: status and output.
using answers = std::vector<std::pair<int, std::string>>;

const std::vector<std::string> queries = {"license", "mat", "extra", "number3", "bravo"};

answers ask(const std::filesystem::path &dir) {
  answers got;
  for (const auto &word : queries) {
    std::string command = "cd '" + dir.string() + "' && " QUARRY_BINARY_DIR "/wordfind IDX " +
                          word + " 2>&1";
    FILE *out = popen(command.c_str(), "r");
    std::string text;
    char block[4096];
    size_t n;
    while ((n = std::fread(block, 1, sizeof block, out)) > 0) text.append(block, n);
    int status = pclose(out);
    got.push_back({WIFEXITED(status) ? WEXITSTATUS(status) : -1, text});
  }
  return got;
}

TEST_F(safe_files, rebuild_killed_at_any_moment_leaves_the_old_or_the_new_index) {
  // Two lists over the same index name; each round rebuilds with the list
  // the index was not built from and kills the build at a random moment.
  // wordfind then answers every query as one of the two complete indexes
  // does, never from a part of one.
  write_corpus("a.lst", "alpha", 14);
  write_corpus("b.lst", "bravo", 14, "extra");
  ASSERT_EQ(run({"b.lst", "XXXXXXX", "IDX"}).status, 0);
  const answers of_b = ask(dir());
  auto started = std::chrono::steady_clock::now();
  ASSERT_EQ(run({"a.lst", "XXXXXXX", "IDX"}).status, 0);
  auto took = std::chrono::steady_clock::now() - started;
  const answers of_a = ask(dir());
  ASSERT_NE(of_a, of_b);
  const auto span = std::chrono::duration_cast<std::chrono::microseconds>(took).count();
  std::mt19937 random(7);
  bool built_from_a = true;
  int completed = 0;
  for (int round = 0; round < 50; ++round) {
    // A kill during the leak check of a sanitizer build's exit would leave
    // that check's own complaint; the check is not what is tested here.
    start({built_from_a ? "b.lst" : "a.lst", "XXXXXXX", "IDX"},
          [] { setenv("ASAN_OPTIONS", "detect_leaks=0", 1); });
    std::this_thread::sleep_for(std::chrono::microseconds(random() % (span * 6 / 5 + 1)));
    kill_run();
    // Killed once its install had begun, the build's installer completes it
    // (a few renames) on its own; a reader at that moment races the renames
    // as it would race a build that was not killed. The install mark stands
    // while they are made.
    for (int wait = 0; wait < 100 && file_exists("IDX.tmp"); ++wait)
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    answers now = ask(dir());
    const answers &old_index = built_from_a ? of_a : of_b;
    const answers &new_index = built_from_a ? of_b : of_a;
    if (!(now == old_index || now == new_index)) {
      std::string seen;
      for (size_t i = 0; i < now.size(); ++i)
        seen += queries[i] + ": " + std::to_string(now[i].first) + " " + now[i].second + "\n";
      for (const auto &name : files()) seen += name + " ";
      FAIL() << "round " << round << "\n" << seen;
    }
    if (now == new_index) {
      built_from_a = !built_from_a;
      ++completed;
    }
  }
  std::printf("killed rebuilds: %d of 50 had completed\n", completed);
  // A complete build clears what the killed ones left.
  ASSERT_EQ(run({"a.lst", "XXXXXXX", "IDX"}).status, 0);
  EXPECT_EQ(ask(dir()), of_a);
  EXPECT_EQ(files_with_extension("tmp"), std::vector<std::string>{});
  EXPECT_EQ(files_with_extension("AAA"), std::vector<std::string>{});
  EXPECT_EQ(files_with_extension("BBB"), std::vector<std::string>{});
  EXPECT_FALSE(file_exists("log.002"));
}

TEST_F(safe_files, runs_and_run_lists_of_a_killed_build_do_not_survive_the_next) {
  // Killed in its intermediate pass, a build of eleven texts leaves runs of
  // two passes and two run lists; a later one-text build leaves none.
  write_corpus("big.lst", "alpha", 11);
  write_corpus("small.lst", "bravo", 1);
  start_stepped({"big.lst", "XXXXXXX", "IDX"});
  ASSERT_TRUE(step_until_exists("00000001.BBB"));
  kill_run();
  std::filesystem::remove(dir() / "indxfile.log");
  ASSERT_FALSE(files_with_extension("AAA").empty());
  ASSERT_TRUE(file_exists("log.001"));
  ASSERT_EQ(run({"small.lst", "XXXXXXX", "IDX"}).status, 0);
  EXPECT_TRUE(files_with_extension("AAA").empty());
  EXPECT_TRUE(files_with_extension("BBB").empty());
  EXPECT_FALSE(file_exists("log.001"));
  EXPECT_TRUE(files_with_extension("tmp").empty());
}

}  // namespace
