// wordcat --update end to end: the catalogue and the members after a
// table of update sequences, killed updates, and the bad inputs.
#include "set/catalogue.h"
#include "set/layout.h"
#include "set/snapshot.h"
#include "set/update/member_check.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// The tests run the programs of this build tree as separate processes, because exit status,
// console text, locks and death by signal are what they look at.
const std::string WORDCAT = std::string(QUARRY_BINARY_DIR) + "/wordcat";
const std::string WORDFIND = std::string(QUARRY_BINARY_DIR) + "/wordfind";

// Gives an empty string for a file that cannot be opened, so a missing console file shows up as a
// text not found.
std::string read_file(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// The helpers are public because the table of update steps calls them through a reference to this
// class. A test writes texts and a list, runs wordcat in the folder, and then has expect_current
// compare three things: the catalogue's rows, the members' own tables, and the texts on disk.
class SetUpdate : public ::testing::Test {
public:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("set_update_" + std::to_string(getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "t");
    write("noise.wds", "");
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string at(const std::string &name) const { return (dir_ / name).string(); }
  void write(const std::string &name, const std::string &text) {
    std::ofstream out(at(name), std::ios::binary | std::ios::trunc);
    out << text;
  }
  // The list of the texts t/NAME of NAMES.
  void list(const std::vector<std::string> &names, const std::string &file = "list") {
    std::string text;
    // The paths are relative to the test's folder, where wordcat is run.
    for (const std::string &name : names) text += "t/" + name + "\n";
    write(file, text);
  }
  // A text whose words name it and its version.
  void text(const std::string &name, int version = 1) {
    // Versions of the same number of digits give texts of the same size, so that just the mtime
    // tells version 2 from version 1. The word "common" is in each of these texts, for searches
    // that must hit in whichever member holds them.
    write("t/" + name, "alpha " + name + "word version" + std::to_string(version) +
                           " common text\nsecond line of " + name + "word\n");
  }

  // Runs wordcat in the folder; its console in OUTPUT.
  int wordcat(const std::string &arguments, std::string *output = nullptr,
              const std::string &before = "") {
    std::string out = at("console.out");
    // BEFORE goes in front of the program within the same shell, so that a limit such as ulimit
    // holds for this one run and not for the test.
    std::string command = "cd '" + dir_.string() + "' && " + before + " '" + WORDCAT + "' " +
                          arguments + " > '" + out + "' 2>&1";
    int status = std::system(command.c_str());
    if (output != nullptr) *output = read_file(out);
    // -1 stands for a shell that did not exit normally, which no expected status equals.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  catalogue_state state() {
    catalogue_state out;
    set_catalogue catalogue;
    std::string message;
    // Opened for reading, so that looking at the set does not alter what the next update finds.
    // The checks do not stop the test; a failed read gives back whatever state there is.
    EXPECT_TRUE(catalogue.open(set_file(dir_.string(), "S", SET_CATALOGUE_FILE), false, message))
        << message;
    EXPECT_TRUE(catalogue.read(out, message)) << message;
    return out;
  }

  // The set as the catalogue and the members give it: live path -> its
  // member's name and table place; every member's list and table agree
  // with its rows.
  std::map<std::string, std::string> set_contents(const catalogue_state &s) {
    std::map<std::string, std::string> live;
    for (const catalogue_member &member : s.members) {
      std::string folder = at("S.set/" + set_member_folder_name(member.id));
      std::vector<std::string> paths;
      std::vector<const catalogue_file *> rows;
      // Dead rows are taken along, since the member still holds their documents and its list still
      // names them; without them the member check would not agree.
      for (const catalogue_file &row : s.files)
        if (row.member == member.id) {
          paths.push_back(set_member_path(row.path));
          rows.push_back(&row);
        }
      member_table table;
      std::string problem;
      EXPECT_TRUE(check_member(folder, paths, table, problem)) << folder << ": " << problem;
      EXPECT_EQ(table.documents, member.documents) << folder;
      // Also bounded by the table's length, because a failed member check above does not end the
      // function and may leave a shorter table.
      for (size_t i = 0; i < rows.size() && i < table.first_documents.size(); ++i) {
        EXPECT_EQ(rows[i]->first_document, table.first_documents[i]) << rows[i]->path;
        EXPECT_EQ(rows[i]->documents, table.file_documents[i]) << rows[i]->path;
        if (rows[i]->live) {
          EXPECT_EQ(live.count(rows[i]->path), 0u) << rows[i]->path << " live twice";
          // The value looks like "m000001#1@" followed by the mtime. Two results are therefore
          // equal only if each path also kept its member, its place and its version, which the
          // tests of killed and failed updates rely on.
          live[rows[i]->path] = set_member_folder_name(member.id) + "#" +
                                std::to_string(rows[i]->first_document) + "@" +
                                std::to_string(rows[i]->mtime_ns);
        }
      }
    }
    return live;
  }

  // Member folders on disk.
  std::set<int64_t> member_folders() {
    std::set<int64_t> found;
    for (const auto &entry : fs::directory_iterator(dir_ / "S.set")) {
      // The catalogue and the lock files in the same folder give -1 and are passed over.
      int64_t number = set_member_number(entry.path().filename().string());
      if (number >= 0) found.insert(number);
    }
    return found;
  }

  // Every live row is the current text of a listed path, and the members
  // on disk are the catalogue's.
  void expect_current(const std::vector<std::string> &names) {
    catalogue_state s = state();
    std::map<std::string, std::string> live = set_contents(s);
    std::set<std::string> expected;
    for (const std::string &name : names) expected.insert("t/" + name);
    std::set<std::string> got;
    for (const auto &[path, place] : live) got.insert(path);
    EXPECT_EQ(got, expected);
    for (const catalogue_file &row : s.files) {
      // Dead rows describe texts that have since changed or gone, and rows of member 0 are refused
      // files without a member; neither can be held against the disk here.
      if (!row.live || row.member == 0) continue;
      struct stat info;
      ASSERT_EQ(stat(at(row.path).c_str(), &info), 0) << row.path;
      EXPECT_EQ(row.size, info.st_size) << row.path;
      // Seconds and nanoseconds are joined into one count, the form in which the catalogue keeps
      // the mtime.
      EXPECT_EQ(row.mtime_ns, info.st_mtim.tv_sec * 1000000000LL + info.st_mtim.tv_nsec) << row.path;
    }
    std::set<int64_t> ids;
    for (const catalogue_member &member : s.members) ids.insert(member.id);
    // Equality in both directions: no member of the catalogue lacks its folder, and no folder of a
    // replaced or half-built member is left over.
    EXPECT_EQ(member_folders(), ids);
  }

  fs::path dir_;
};

// Sleeps long enough that a rewritten text gets another mtime.
void tick() { usleep(20000); }

// The change is made to the texts first, then the list is written from LISTED; a step may alter
// either or both.
struct update_step {
  const char *what;
  std::function<void(SetUpdate &)> change;
  std::vector<std::string> listed;
  const char *counts;  // "new, changed, removed, unchanged" of the summary
};

TEST_F(SetUpdate, SequencesKeepTheCatalogueAndTheMembersInStep) {
  text("a");
  text("b");
  text("c");
  text("d");
  // The steps build on one another: each update starts from the set the step before left. Their
  // order therefore decides the counts, and a step put in between shifts those after it.
  const update_step steps[] = {
      {"add", [](SetUpdate &) {}, {"a", "b", "c", "d"}, "files 4 new, 0 changed, 0 removed, 0 unchanged"},
      {"change", [](SetUpdate &t) { t.text("b", 2); }, {"a", "b", "c", "d"},
       "files 0 new, 1 changed, 0 removed, 3 unchanged"},
      {"remove", [](SetUpdate &) {}, {"a", "b", "d"}, "files 0 new, 0 changed, 1 removed, 3 unchanged"},
      {"change back", [](SetUpdate &t) { t.text("b", 1); }, {"a", "b", "d"},
       "files 0 new, 1 changed, 0 removed, 2 unchanged"},
      {"add back", [](SetUpdate &) {}, {"a", "b", "c", "d"}, "files 1 new, 0 changed, 0 removed, 3 unchanged"},
      {"nothing", [](SetUpdate &) {}, {"a", "b", "c", "d"}, "files 0 new, 0 changed, 0 removed, 4 unchanged"},
  };
  int64_t generation = 0;
  for (const update_step &step : steps) {
    SCOPED_TRACE(step.what);
    // Needed before the text is rewritten: b keeps its size from version to version, so with an
    // unchanged mtime the update would take it for unchanged.
    tick();
    step.change(*this);
    list(step.listed);
    std::string console;
    ASSERT_EQ(wordcat("--update list none S", &console), 0) << console;
    EXPECT_NE(console.find(step.counts), std::string::npos) << console;
    expect_current(step.listed);
    int64_t now = state().generation;
    // An update with something to do makes exactly one commit; one with nothing to do makes none
    // and leaves the generation alone.
    EXPECT_EQ(now, std::string(step.what) == "nothing" ? generation : generation + 1);
    generation = now;
  }
  // b moved out of the first member, a stayed there.
  catalogue_state s = state();
  std::map<std::string, int64_t> member_of;
  for (const catalogue_file &row : s.files)
    if (row.live) member_of[row.path] = row.member;
  // The first member has lost b and c, two of its four files. That is not more than half, so it is
  // not rebuilt and a keeps its place.
  EXPECT_EQ(member_of["t/a"], 1);
  EXPECT_GT(member_of["t/b"], 1);
  // The words of the current texts are found in the members; the members
  // answer as plain indexes.
  std::string found;
  ASSERT_EQ(wordcat("--update list none S", &found), 0);
  for (const catalogue_member &member : s.members) {
    // The search runs inside the member's folder, where "member" is an ordinary index name; it
    // needs nothing of the set around it.
    std::string command = "cd '" + dir_.string() + "/S.set/" + set_member_folder_name(member.id) +
                          "' && '" + WORDFIND + "' -c member common > /dev/null";
    EXPECT_EQ(WEXITSTATUS(std::system(command.c_str())), 0);
  }
}

TEST_F(SetUpdate, SmallMembersAreMergedByLevels) {
  std::vector<std::string> names;
  for (int i = 0; i < 9; ++i) {
    names.push_back("f" + std::to_string(i));
    text(names.back());
    list(names);
    std::string console;
    ASSERT_EQ(wordcat("-q --update list none S", &console), 0) << console;
  }
  catalogue_state s = state();
  // Eight updates of one file each: the eighth merged the seven before it
  // with its own into one member of level 1; the ninth stands alone.
  ASSERT_EQ(s.members.size(), 2u);
  EXPECT_EQ(s.members[0].level, 1);
  // f0 to f7 are together in the merged member, although f0 to f6 had not changed since they were
  // first indexed.
  EXPECT_EQ(s.members[0].files, 8);
  EXPECT_EQ(s.members[1].level, 0);
  expect_current(names);
}

TEST_F(SetUpdate, AKilledUpdateLeavesTheOldSetOrTheNew) {
  std::vector<std::string> names;
  for (int i = 0; i < 12; ++i) {
    names.push_back("k" + std::to_string(i));
    text(names.back());
  }
  list(names);
  ASSERT_EQ(wordcat("-q --update list none S"), 0);
  // The fixed seed repeats the choice of files and the delays from run to run; where in the update
  // the kill lands still depends on the machine.
  std::mt19937 random(12345);
  int old_seen = 0, new_seen = 0;
  for (int round = 0; round < 50; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    std::map<std::string, std::string> before = set_contents(state());
    std::set<std::string> before_paths;
    for (const auto &[path, place] : before) before_paths.insert(path);
    // Change two texts, remove one, add one.
    tick();
    // Round 0 writes version 2, round 1 version 3 and so on, so a text never gets a version it had
    // before. Both draws may hit the same file, and the file removed next may be one of the
    // changed ones.
    text(names[random() % names.size()], round + 2);
    text(names[random() % names.size()], round + 2);
    names.erase(names.begin() + static_cast<long>(random() % names.size()));
    // One name goes and one comes, so the list stays at 12 and a committed update always differs
    // from the set before it.
    names.push_back("n" + std::to_string(round));
    text(names.back());
    list(names);
    pid_t child = fork();
    if (child == 0) {
      // The child leaves with _exit on failure, so that it does not run the test program's own
      // exit work or write its buffered output a second time.
      if (chdir(dir_.c_str()) != 0) _exit(127);
      int null = open("/dev/null", O_WRONLY);
      dup2(null, 1);
      dup2(null, 2);
      execl(WORDCAT.c_str(), WORDCAT.c_str(), "-q", "--update", "list", "none", "S", nullptr);
      _exit(127);
    }
    // Between 0 and just under 40 milliseconds, to let the kill fall at different stages, from
    // before the program has started to after it is done.
    usleep(static_cast<useconds_t>(random() % 40000));
    // SIGKILL cannot be caught, so the update gets no chance to tidy up. If the child has already
    // ended, its id stays reserved until waitpid, and the signal hits no other process.
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    std::map<std::string, std::string> after = set_contents(state());
    std::set<std::string> after_paths;
    for (const auto &[path, place] : after) after_paths.insert(path);
    std::set<std::string> expected;
    for (const std::string &name : names) expected.insert("t/" + name);
    // Equal down to member, place and mtime means the commit was not reached. Otherwise the paths
    // must be exactly the new list; a mixture of the two fails here.
    if (after == before) ++old_seen;
    else {
      EXPECT_EQ(after_paths, expected);
      ++new_seen;
    }
    // The next update completes the set and removes what the killed one left.
    ASSERT_EQ(wordcat("-q --update list none S"), 0);
    expect_current(names);
  }
  EXPECT_GT(old_seen + new_seen, 0);
  // How the rounds divide depends on timing, so the two counts go into the test report rather than
  // into a check.
  RecordProperty("old", old_seen);
  RecordProperty("new", new_seen);
}

TEST_F(SetUpdate, ReplacedMembersGoOnlyOnceNoReaderHoldsTheSet) {
  text("a");
  list({"a"});
  ASSERT_EQ(wordcat("-q --update list none S"), 0);
  text("b");
  list({"b"});  // a removed: its member is dropped
  pid_t child;
  {
    // Holds the set as a reader would until the end of this block; leaving the block is what lets
    // the update finish.
    set_reader_hold reader(dir_.string(), "S");
    ASSERT_TRUE(reader.held());
    child = fork();
    if (child == 0) {
      if (chdir(dir_.c_str()) != 0) _exit(127);
      execl(WORDCAT.c_str(), WORDCAT.c_str(), "-q", "--update", "list", "none", "S", nullptr);
      _exit(127);
    }
    // The commit is made while the reader holds the set; the old member's
    // files stay until it lets go.
    for (int i = 0; i < 200 && set_generation_now(dir_.string(), "S") != 2; ++i) usleep(10000);
    // The loop above waits for at most 200 times 10 milliseconds, so that an update that never
    // commits fails here and does not hang the test.
    EXPECT_EQ(set_generation_now(dir_.string(), "S"), 2);
    // Gives the update time to delete the old member, if it were going to, before its files are
    // looked for.
    usleep(100000);
    EXPECT_TRUE(fs::exists(at("S.set/m000001/member.ALP")));
    int status = 0;
    // With WNOHANG, 0 means the child is still running: the commit is made, but the update waits
    // for the reader.
    EXPECT_EQ(waitpid(child, &status, WNOHANG), 0);
  }
  int status = 0;
  // The reader's hold ended with the block, so this wait can return; the old member's folder must
  // be gone by the time the update exits.
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_FALSE(fs::exists(at("S.set/m000001")));
  expect_current({"b"});
}

TEST_F(SetUpdate, ProgressCountsTheMembersOnATerminalOnly) {
  text("a");
  list({"a"});
  std::string console;
  // The console goes to a file here, so even with --progress no count of members may appear.
  ASSERT_EQ(wordcat("--progress --update list none S", &console), 0);
  EXPECT_EQ(console.find("members built"), std::string::npos) << console;
  // Without this the second run would find nothing to do, and there would be no member to count.
  fs::remove_all(at("S.set"));
  // script(1) gives the update a terminal.
  std::string command = "cd '" + dir_.string() + "' && script -qec \"'" + WORDCAT +
                        "' --progress --update list none S\" /dev/null > terminal.out 2>&1";
  ASSERT_EQ(WEXITSTATUS(std::system(command.c_str())), 0);
  std::string screen = read_file(at("terminal.out"));
  // The carriage return lets the count rewrite its own line on the terminal.
  EXPECT_NE(screen.find("\rset S: members built 1 of 1"), std::string::npos) << screen;
  EXPECT_NE(screen.find("files 1 new, 0 changed, 0 removed, 0 unchanged"), std::string::npos) << screen;
}

TEST_F(SetUpdate, APlainIndexAndASetOfOneNameCannotBothExist) {
  text("a");
  list({"a"});
  std::string console;
  ASSERT_EQ(wordcat("-q --update list none S", &console), 0) << console;
  // Tried in both directions: a plain index S beside the set S, then a set P beside the plain
  // index P. The refused run must leave nothing of its own behind, since a half-made second form
  // would block the next run of the first.
  EXPECT_EQ(wordcat("list none S", &console), 1);
  EXPECT_NE(console.find("S.set/ here is an index set"), std::string::npos) << console;
  EXPECT_FALSE(fs::exists(at("S.ALP")));
  ASSERT_EQ(wordcat("-q list none P", &console), 0) << console;
  EXPECT_EQ(wordcat("--update list none P", &console), 1);
  EXPECT_NE(console.find("P.ALP here is a plain index"), std::string::npos) << console;
  EXPECT_FALSE(fs::exists(at("P.set")));
}

TEST_F(SetUpdate, BadPathsAreCountedNamedAndLeftOut) {
  text("a");
  text("b");
  write("t/with blank", "blank words here\n");
  write("t/line\nend", "line end words\n");
  fs::create_directory(at("t/folder"));
  // A NUL-ended list, so that a path may hold a line end.
  std::string nul_list;
  // Eight entries: t/a and t/b are taken, five are left out, and the second t/a is a repeat. ./t/b
  // is left out for its form although it names the same file as t/b, which is taken by its own
  // entry.
  for (const char *path : {"t/a", "t/with blank", "t/line\nend", "t/a", "./t/b", "t/gone",
                           "t/folder", "t/b"})
    nul_list += std::string(path) + '\0';
  write("list", nul_list);
  std::string console;
  // Paths left out are reported, but they do not make the update fail.
  ASSERT_EQ(wordcat("--update list none S", &console), 0) << console;
  const char *lines[] = {
      "2 listed paths left out, a blank, a control character or a line end in the path (first: t/with blank, t/line\nend)",
      "1 listed path left out, a path beginning with ./ (first: ./t/b)",
      "1 listed path left out, no such file (first: t/gone)",
      "1 listed path left out, no regular file (first: t/folder)",
      "1 listed path left out, listed twice (taken once) (first: t/a)",
      "files 2 new, 0 changed, 0 removed, 0 unchanged",
      "5 listed path(s) left out (above)",
  };
  // The closing total is 5, not 6: the repeated t/a has a line of its own, but its file is in the
  // set, so it is not counted as left out.
  for (const char *line : lines) EXPECT_NE(console.find(line), std::string::npos) << line << "\n" << console;
  expect_current({"a", "b"});
}

TEST_F(SetUpdate, AFileThatVanishesCountsAsRemoved) {
  text("a");
  text("b");
  list({"a", "b"});
  ASSERT_EQ(wordcat("-q --update list none S"), 0);
  // The list still names t/b. A listed file that does not exist is left out of the listing, so its
  // row is treated like that of a file no longer listed.
  fs::remove(at("t/b"));
  std::string console;
  ASSERT_EQ(wordcat("--update list none S", &console), 0) << console;
  EXPECT_NE(console.find("files 0 new, 0 changed, 1 removed, 1 unchanged"), std::string::npos) << console;
  expect_current({"a"});
}

TEST_F(SetUpdate, AFileThatVanishesWhileTheMembersAreBuiltIsLeftOut) {
  // Removed at some moment of the update: before its stat (not listed),
  // or after it, while a member's build reads the texts (built again
  // without it). Either way the update completes without it.
  std::vector<std::string> names;
  std::string words;
  // About 26 KB a text, and 400 of them make some 10 MB, to keep the build busy long enough for
  // the removal to fall into it.
  for (int i = 0; i < 3000; ++i) words += "word" + std::to_string(i) + " ";
  for (int i = 0; i < 400; ++i) {
    names.push_back("v" + std::to_string(i));
    write("t/" + names.back(), words + "\n");
  }
  list(names);
  for (int delay : {2000, 8000, 20000}) {
    SCOPED_TRACE(delay);
    // Each delay starts from no set at all, so that all 400 texts have to be read again.
    fs::remove_all(at("S.set"));
    write("t/" + names.back(), words + "\n");
    pid_t child = fork();
    if (child == 0) {
      if (chdir(dir_.c_str()) != 0) _exit(127);
      int null = open("/dev/null", O_WRONLY);
      dup2(null, 1);
      dup2(null, 2);
      execl(WORDCAT.c_str(), WORDCAT.c_str(), "-q", "-j", "2", "--update", "list", "none", "S", nullptr);
      _exit(127);
    }
    usleep(static_cast<useconds_t>(delay));
    // The file goes while the update is running, after 2, 8 or 20 milliseconds; the list keeps
    // naming it.
    fs::remove(at("t/" + names.back()));
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // The last name is the one removed; the other 399 must be in the set.
    std::vector<std::string> kept(names.begin(), names.end() - 1);
    expect_current(kept);
  }
}

TEST_F(SetUpdate, AFileOfMoreDocumentsThanAnIndexNumbersIsRefusedAndTheRestIndexed) {
  text("a");
  std::string many;
  // Five separators more than the 65535 documents that one member can number.
  for (int i = 0; i < 65540; ++i) many += "SEP\n";
  write("t/many", many);
  text("z");
  list({"a", "many", "z"});
  std::string console;
  // The update succeeds in spite of the refusal, and the separator is SEP here instead of none.
  ASSERT_EQ(wordcat("--update list SEP S", &console), 0) << console;
  EXPECT_NE(console.find("t/many: more than 65535 documents, more than one member can number: refused"),
            std::string::npos) << console;
  expect_current({"a", "z"});
  // Unchanged, it is not read again.
  ASSERT_EQ(wordcat("--update list SEP S", &console), 0) << console;
  // The refused file is among the three: its row keeps the stat it was refused with, so it counts
  // as unchanged although no member holds it.
  EXPECT_NE(console.find("files 0 new, 0 changed, 0 removed, 3 unchanged"), std::string::npos) << console;
}

TEST_F(SetUpdate, DamagedOrLockedCataloguesAndASecondUpdateChangeNothing) {
  text("a");
  list({"a"});
  ASSERT_EQ(wordcat("-q --update list none S"), 0);
  text("b");
  list({"a", "b"});
  std::string console;
  // A second update at the same time.
  {
    int fd = open(at("S.set/update.lock").c_str(), O_RDWR);
    // Takes the lock on a descriptor of the test's own, which stands in for another update;
    // closing the descriptor below releases it.
    ASSERT_EQ(flock(fd, LOCK_EX), 0);
    EXPECT_EQ(wordcat("--update list none S", &console), 1);
    EXPECT_NE(console.find("another wordcat --update is at work on S.set: nothing is done"),
              std::string::npos) << console;
    close(fd);
  }
  // A catalogue another process holds locked beyond the busy timeout.
  {
    sqlite3 *other = nullptr;
    ASSERT_EQ(sqlite3_open(at("S.set/catalogue.db").c_str(), &other), SQLITE_OK);
    // The transaction writes nothing and is rolled back, so that just the lock can be the reason
    // for the update to fail.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    EXPECT_EQ(wordcat("--update list none S", &console), 1);
    EXPECT_NE(console.find("S.set/catalogue.db: the set's catalogue is locked"), std::string::npos)
        << console;
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
  }
  // Text b is already listed but in neither failed run was it taken in: the set still holds a
  // alone, at generation 1.
  expect_current({"a"});
  EXPECT_EQ(state().generation, 1);
  // A damaged catalogue: named, with what to do; left as it is.
  std::string bytes = read_file(at("S.set/catalogue.db"));
  // The first 100 bytes, SQLite's file header, are kept. The file still looks like a database, and
  // the damage lies in the pages behind the header.
  for (size_t i = 100; i < bytes.size(); i += 7) bytes[i] = static_cast<char>(0x5a);
  write("S.set/catalogue.db", bytes);
  // Pages still in the write-ahead log could stand in for the damaged ones, so the log and its
  // index are removed as well.
  fs::remove(at("S.set/catalogue.db-wal"));
  fs::remove(at("S.set/catalogue.db-shm"));
  EXPECT_EQ(wordcat("--update list none S", &console), 1);
  EXPECT_NE(console.find("S.set/catalogue.db: the set's catalogue is damaged"), std::string::npos)
      << console;
  EXPECT_NE(console.find("run wordcat --update again"), std::string::npos) << console;
  // Compared byte for byte: the update neither repairs nor replaces a damaged catalogue, but
  // leaves that to the user.
  EXPECT_EQ(read_file(at("S.set/catalogue.db")), bytes);
}

TEST_F(SetUpdate, AFullDiskLeavesTheOldSet) {
  text("a");
  list({"a"});
  ASSERT_EQ(wordcat("-q --update list none S"), 0);
  std::map<std::string, std::string> before = set_contents(state());
  std::string large;
  // 20000 different words in about half a megabyte, well beyond the limit set for the run below.
  for (int i = 0; i < 20000; ++i) large += "word" + std::to_string(i) + " more text here\n";
  write("t/large", large);
  list({"a", "large"});
  std::string console;
  // Files up to 64 KiB: the member's runs of the large text cannot be written.
  EXPECT_EQ(wordcat("--update list none S", &console, "ulimit -f 64 &&"), 1);
  EXPECT_NE(console.find("the set is left as it was"), std::string::npos) << console;
  // Member, place and mtime are compared too, so that a set rebuilt with the same paths would not
  // pass.
  EXPECT_EQ(set_contents(state()), before);
  // The same list without the limit goes through, so whatever the failed run left does not stand
  // in the way.
  ASSERT_EQ(wordcat("-q --update list none S"), 0);
  expect_current({"a", "large"});
}

TEST_F(SetUpdate, ADamagedOrMissingMemberIsRebuiltFromItsLiveFiles) {
  text("a");
  text("b");
  list({"a", "b"});
  ASSERT_EQ(wordcat("-q --update list none S"), 0);
  // One missing file is enough for the whole member to count as damaged. No text has changed, so
  // the rebuild comes from the member check alone.
  fs::remove(at("S.set/m000001/member.BIN"));
  std::string console;
  ASSERT_EQ(wordcat("--update list none S", &console), 0) << console;
  EXPECT_NE(console.find("member S.set/m000001 is damaged or missing: it is rebuilt from its live files"),
            std::string::npos) << console;
  expect_current({"a", "b"});
  // The rebuilt member gets the next number, 2, instead of its old one, and the damaged folder is
  // gone when the update ends.
  EXPECT_EQ(member_folders(), (std::set<int64_t>{2}));
}

}  // namespace
