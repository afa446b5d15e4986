// The catalogue and the readers' snapshot: what a commit makes of the set,
// the set document numbers, damaged and locked catalogues, the locks.
#include "set/catalogue.h"
#include "set/layout.h"
#include "set/snapshot.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

// Gives each test a temporary folder of its own, named by process id and test name, so that test
// processes running side by side do not meet. SetUp leaves an empty S.set folder in it; the tests
// write through set_catalogue and then look at the same folder through the readers' functions,
// which take the folder and the set's name.
class SetCatalogue : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("set_catalogue_" + std::to_string(getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // A folder left by an earlier process with the same id would hand the test an existing
    // catalogue; removing a path that does not exist is no error.
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "S.set");
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string dir() const { return dir_.string(); }
  std::string catalogue_path() const { return set_file(dir(), "S", SET_CATALOGUE_FILE); }

  // The stat values are fixed because these tests compare rows with rows, not with files on disk;
  // just the path, the member and the document range differ.
  static catalogue_file file(const std::string &path, int64_t member, uint32_t first,
                             uint32_t documents) {
    catalogue_file f;
    f.path = path;
    f.size = 10;
    f.mtime_ns = 1;
    f.dev = 2;
    f.inode = 3;
    f.member = member;
    f.first_document = first;
    f.documents = documents;
    return f;
  }

  fs::path dir_;
};

TEST_F(SetCatalogue, CommitsGrowTheGenerationAndTheSnapshotNumbersLiveDocuments) {
  std::string message;
  {
    set_catalogue catalogue;
    ASSERT_TRUE(catalogue.open(catalogue_path(), true, message)) << message;
    catalogue_change first;
    // Member 1 has 5 documents in 2 files and 20 bytes, which agrees with its rows below: a holds
    // document 1, b holds 2 to 5, and each has size 10.
    first.added_members = {{1, 5, 2, 20, 0, 0, ""}, {2, 3, 1, 10, 0, 0, ""}};
    first.added_files = {file("a", 1, 1, 1), file("b", 1, 2, 4), file("c", 2, 1, 3)};
    first.next_member = 3;
    first.marker = "none";
    ASSERT_TRUE(catalogue.commit(first, message)) << message;
    EXPECT_EQ(catalogue.generation(), 1);
    catalogue_change second;
    // A killed file keeps its row, no longer live, so three rows are still read back below.
    second.killed = {file("b", 1, 2, 4)};
    second.next_member = 3;
    second.marker = "none";
    ASSERT_TRUE(catalogue.commit(second, message)) << message;
    catalogue_state state;
    ASSERT_TRUE(catalogue.read(state, message)) << message;
    EXPECT_EQ(state.generation, 2);
    EXPECT_EQ(state.next_member, 3);
    EXPECT_EQ(state.marker, "none");
    ASSERT_EQ(state.members.size(), 2u);
    ASSERT_EQ(state.files.size(), 3u);
    EXPECT_TRUE(state.files[0].live);
    EXPECT_FALSE(state.files[1].live);
    EXPECT_EQ(state.files[2].path, "c");
  }
  // The writer went out of scope with the block above; from here on the set is seen as a reader
  // sees it.
  EXPECT_TRUE(set_exists(dir(), "S"));
  EXPECT_FALSE(set_exists(dir(), "T"));
  EXPECT_EQ(set_generation_now(dir(), "S"), 2);
  set_snapshot snapshot;
  ASSERT_TRUE(set_read_snapshot(dir(), "S", snapshot, message)) << message;
  EXPECT_EQ(snapshot.generation, 2);
  ASSERT_EQ(snapshot.members.size(), 2u);
  EXPECT_EQ(snapshot.members[0].index_path, "S.set/m000001/member");
  EXPECT_EQ(snapshot.members[0].label, "S.set/m000001");
  EXPECT_EQ(snapshot.members[0].documents, 5u);
  // File b starts at document 2 and has 4 documents, so killing it makes 2, 3, 4 and 5 dead in the
  // member's own numbering.
  EXPECT_EQ(snapshot.members[0].dead, (std::vector<uint32_t>{2, 3, 4, 5}));
  EXPECT_TRUE(snapshot.members[1].dead.empty());
}

TEST_F(SetCatalogue, DroppedMembersLeaveWithTheirRowsAndOneLivePathAtATime) {
  std::string message;
  set_catalogue catalogue;
  ASSERT_TRUE(catalogue.open(catalogue_path(), true, message)) << message;
  catalogue_change first;
  first.added_members = {{1, 1, 1, 1, 0, 0, ""}};
  first.added_files = {file("a", 1, 1, 1)};
  ASSERT_TRUE(catalogue.commit(first, message));
  // A second live row of the same path is refused, and nothing changes.
  catalogue_change twice;
  // Path a is still live in member 1. The whole change is refused, its new member included, which
  // is why id 2 can be added again further down.
  twice.added_members = {{2, 1, 1, 1, 0, 0, ""}};
  twice.added_files = {file("a", 2, 1, 1)};
  EXPECT_FALSE(catalogue.commit(twice, message));
  EXPECT_EQ(catalogue.generation(), 1);
  catalogue_change replace;
  // Dropping member 1 and adding its path under member 2 in one change is accepted, where adding
  // alone was refused.
  replace.dropped_members = {1};
  replace.added_members = {{2, 1, 1, 1, 1, 0, ""}};
  replace.added_files = {file("a", 2, 1, 1)};
  ASSERT_TRUE(catalogue.commit(replace, message)) << message;
  catalogue_state state;
  ASSERT_TRUE(catalogue.read(state, message));
  ASSERT_EQ(state.members.size(), 1u);
  EXPECT_EQ(state.members[0].id, 2);
  // The commit stamps the new member with the generation it makes: the initializer above holds no
  // 2.
  EXPECT_EQ(state.members[0].generation, 2);
  // The rows of a dropped member are gone, unlike killed rows, which stay with live false.
  ASSERT_EQ(state.files.size(), 1u);
  EXPECT_EQ(state.files[0].member, 2);
}

TEST_F(SetCatalogue, FailuresNameTheFileAndWhatToDo) {
  std::string message;
  set_snapshot snapshot;
  // missing
  EXPECT_FALSE(set_read_snapshot(dir(), "S", snapshot, message));
  EXPECT_NE(message.find(catalogue_path()), std::string::npos) << message;
  EXPECT_NE(message.find("wordcat --update"), std::string::npos) << message;
  // -1 means that no generation can be read; a catalogue that exists without a commit gives 0, as
  // the locked test below shows.
  EXPECT_EQ(set_generation_now(dir(), "S"), -1);
  // damaged: bytes that are no database
  {
    // The stream must close at the end of this block, so that the bytes are on file before the
    // catalogue is opened.
    std::ofstream out(catalogue_path(), std::ios::binary);
    out << std::string(8192, 'x');
  }
  EXPECT_FALSE(set_read_snapshot(dir(), "S", snapshot, message));
  EXPECT_NE(message.find("damaged"), std::string::npos) << message;
  set_catalogue writer;
  // Opening for writing creates a catalogue where there is none, but it does not replace a file
  // that is damaged.
  EXPECT_FALSE(writer.open(catalogue_path(), true, message));
  EXPECT_NE(message.find("damaged"), std::string::npos) << message;
  EXPECT_NE(message.find(catalogue_path()), std::string::npos) << message;
}

TEST_F(SetCatalogue, ALockedCatalogueIsReportedAfterTheBusyTimeout) {
  std::string message;
  set_catalogue catalogue;
  // Opened and closed just to create the file, still at generation 0, so that there is something
  // to lock.
  ASSERT_TRUE(catalogue.open(catalogue_path(), true, message)) << message;
  catalogue.close();
  // Another connection holding the write lock: a commit waits, then fails
  // with the locked message and changes nothing.
  sqlite3 *other = nullptr;
  ASSERT_EQ(sqlite3_open(catalogue_path().c_str(), &other), SQLITE_OK);
  // BEGIN EXCLUSIVE takes the write lock at once, where a plain BEGIN would wait for the first
  // statement that needs it.
  ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
  set_catalogue writer;
  // The open for writing already runs into the lock, so no commit is reached on this object.
  EXPECT_FALSE(writer.open(catalogue_path(), true, message));
  EXPECT_NE(message.find("locked"), std::string::npos) << message;
  // Opened for reading, the catalogue still answers while the other connection holds the write
  // lock.
  ASSERT_TRUE(catalogue.open(catalogue_path(), false, message)) << message;
  EXPECT_EQ(catalogue.generation(), 0);
  catalogue_change change;
  // This commit is refused because the catalogue was opened for reading, so even an empty change
  // fails.
  EXPECT_FALSE(catalogue.commit(change, message));
  EXPECT_NE(message.find("read"), std::string::npos) << message;
  sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(other);
  EXPECT_EQ(set_generation_now(dir(), "S"), 0);
}

TEST_F(SetCatalogue, OneUpdateLockAndReaderHolds) {
  std::string path = set_file(dir(), "S", SET_UPDATE_LOCK_FILE);
  bool busy = false;
  set_update_lock first;
  ASSERT_TRUE(first.take(path, busy));
  // The second lock is refused within one process too, so the test needs no child process.
  set_update_lock second;
  EXPECT_FALSE(second.take(path, busy));
  EXPECT_TRUE(busy);
  // No readers lock yet: a reader holds nothing; the update makes it.
  EXPECT_FALSE(set_reader_hold(dir(), "S").held());
  {
    // With true the hold creates the lock file and takes it exclusively; without it, a missing
    // file means that nothing is held, as checked above.
    set_reader_hold update(dir(), "S", true);
    EXPECT_TRUE(update.held());
    // A flock belongs to the open file, so a descriptor of its own competes with the hold as
    // another process would.
    int fd = open(set_file(dir(), "S", SET_READERS_LOCK_FILE).c_str(), O_RDONLY);
    EXPECT_NE(flock(fd, LOCK_SH | LOCK_NB), 0);
    close(fd);
  }
  // The lock file outlasts the update's hold, so readers can now take it, and two of them share
  // it.
  set_reader_hold reader(dir(), "S");
  EXPECT_TRUE(reader.held());
  set_reader_hold another(dir(), "S");
  EXPECT_TRUE(another.held());
}

TEST(SetLayout, NamesAndTheMemberPathRule) {
  EXPECT_EQ(set_folder("", "S"), "S.set");
  EXPECT_EQ(set_folder(".", "S"), "S.set");
  EXPECT_EQ(set_folder("/x/", "S"), "/x/S.set");
  EXPECT_EQ(set_member_folder_name(12), "m000012");
  EXPECT_EQ(set_member_number("m000012"), 12);
  // The number needs m and digits throughout; five digits, another letter or a trailing a give -1.
  EXPECT_EQ(set_member_number("m00012"), -1);
  EXPECT_EQ(set_member_number("x000012"), -1);
  EXPECT_EQ(set_member_number("m00001a"), -1);
  const std::pair<const char *, const char *> paths[] = {
      {"/abs/a.txt", "/abs/a.txt"},
      {"rel/a.txt", "top/rel/a.txt"},
      {"../up.txt", "top/../up.txt"},
  };
  for (const auto &[listed, member] : paths) {
    // Absolute paths pass unchanged and relative ones gain top/. The ../ is kept as it stands, so
    // that the way back gives exactly the listed path.
    EXPECT_EQ(set_member_path(listed), member);
    EXPECT_EQ(set_listed_path(member), listed);
  }
}

}  // namespace
