// Index files under temporary names, installed together; what a killed
// build left; a failing build's temporaries; the lock of the working
// directory.
#include "build_test_support.h"

#include <fcntl.h>
#include <sys/file.h>

namespace {

using ::testing::HasSubstr;

using index_files_test = build_test::work_dir;

const std::vector<std::string> final_names = {"IDX.tbl", "IDX.sec", "IDX.TIB",
                                              "IDX.LGF", "IDX.BIN", "IDX.ALP"};

void write_index_file(const std::string &name, const char *bytes) {
  FILE *file = open_index_file(name, "wb", "role", name.c_str());
  ASSERT_NE(file, nullptr) << name;
  std::fputs(bytes, file);
  indx_fclose(file, "role");
}

TEST_F(index_files_test, names) {
  EXPECT_EQ(index_file_names("MY_INDEX1"),
            (std::vector<std::string>{"MY_INDEX.tbl", "MY_INDEX.sec", "MY_INDEX1.TIB",
                                      "MY_INDEX1.LGF", "MY_INDEX1.BIN", "MY_INDEX1.DOT",
                                      "MY_INDEX1.ALP"}));
  EXPECT_EQ(temporary_name("out/IDX.ALP"), "out/IDX.ALP.tmp");
  EXPECT_EQ(install_mark_name("IDX"), "IDX.tmp");
}

TEST_F(index_files_test, without_staging_files_are_written_under_their_own_names) {
  write_index_file("IDX.ALP", "new");
  EXPECT_EQ(read_file("IDX.ALP"), "new");
  EXPECT_FALSE(file_exists("IDX.ALP.tmp"));
  install_index_files();
  EXPECT_EQ(read_file("IDX.ALP"), "new");
}

TEST_F(index_files_test, staged_files_take_the_old_ones_place_only_when_installed) {
  for (const auto &name : final_names) write_file(name, "old");
  begin_staging("IDX");
  for (const auto &name : final_names) write_index_file(name, "new");
  for (const auto &name : final_names) {
    EXPECT_EQ(read_file(name), "old") << name;
    EXPECT_EQ(read_file(name + ".tmp"), "new") << name;
  }
  // The journal names the files as they will be named.
  EXPECT_THAT(read_file(JOURNAL_NAME), HasSubstr("  IDX.ALP  wb  role  IDX.ALP   files open="));
  EXPECT_THAT(read_file(JOURNAL_NAME), ::testing::Not(HasSubstr(".tmp")));
  install_index_files();
  for (const auto &name : final_names) {
    EXPECT_EQ(read_file(name), "new") << name;
    EXPECT_FALSE(file_exists(name + ".tmp")) << name;
  }
  EXPECT_FALSE(file_exists("IDX.tmp"));
}

TEST_F(index_files_test, a_file_not_written_keeps_the_old_one) {
  // A build of texts without words writes no title file: the old one stays.
  write_file("IDX.TIB", "old titles");
  begin_staging("IDX");
  write_index_file("IDX.ALP", "new");
  install_index_files();
  EXPECT_EQ(read_file("IDX.TIB"), "old titles");
  EXPECT_EQ(read_file("IDX.ALP"), "new");
}

TEST_F(index_files_test, next_build_removes_a_killed_builds_temporaries) {
  write_file("IDX.ALP", "old");
  write_file("IDX.ALP.tmp", "part of a new one");
  write_file("IDX.BIN.tmp", "part");
  std::filesystem::create_symlink("elsewhere", "IDX.TIB.tmp");
  begin_staging("IDX");
  EXPECT_EQ(read_file("IDX.ALP"), "old");
  for (const char *name : {"IDX.ALP.tmp", "IDX.BIN.tmp", "IDX.TIB.tmp"})
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(name))) << name;
}

TEST_F(index_files_test, next_build_completes_an_install_a_kill_cut_short) {
  // Killed between two renames: the mark is there, two files are new, the
  // temporaries of the others are complete.
  for (const auto &name : final_names) write_file(name, "old");
  for (const auto &name : final_names) write_file(name + ".tmp", "new");
  write_file("IDX.tmp", "");
  for (const char *name : {"IDX.tbl", "IDX.sec"}) {
    std::filesystem::rename(std::string(name) + ".tmp", name);
  }
  begin_staging("IDX");
  for (const auto &name : final_names) {
    EXPECT_EQ(read_file(name), "new") << name;
    EXPECT_FALSE(file_exists(name + ".tmp")) << name;
  }
  EXPECT_FALSE(file_exists("IDX.tmp"));
}

TEST_F(index_files_test, failing_build_removes_its_temporaries_and_keeps_the_old_index) {
  for (const auto &name : final_names) write_file(name, "old");
  EXPECT_EXIT(
      {
        build_test::console_to_stderr();
        begin_staging("IDX");
        write_index_file("IDX.tbl", "new");
        write_index_file("IDX.ALP", "new");
        std::printf("\nfailing");
        indexer_fail();
      },
      ::testing::ExitedWithCode(1), HasSubstr("\nfailing"));
  for (const auto &name : final_names) {
    EXPECT_EQ(read_file(name), "old") << name;
    EXPECT_FALSE(file_exists(name + ".tmp")) << name;
  }
}

TEST_F(index_files_test, second_build_in_a_locked_folder_is_refused) {
  // This process holds the lock, as a running build would; the build in the
  // child finds it taken.
  int held = open(".", O_RDONLY | O_DIRECTORY);
  ASSERT_GE(held, 0);
  ASSERT_EQ(flock(held, LOCK_EX | LOCK_NB), 0);
  EXPECT_EXIT(
      {
        build_test::console_to_stderr();
        lock_working_directory();
        std::printf("\nnot refused");
        std::exit(0);
      },
      ::testing::ExitedWithCode(1),
      ::testing::EndsWith("\n ERROR -- another wordcat is building in this folder: nothing is done"));
  close(held);
  // Free again: taken, and taking it again in the same process is no refusal.
  lock_working_directory();
  lock_working_directory();
  int other = open(".", O_RDONLY | O_DIRECTORY);
  EXPECT_NE(flock(other, LOCK_EX | LOCK_NB), 0);
  unlock_working_directory();
  EXPECT_EQ(flock(other, LOCK_EX | LOCK_NB), 0);
  close(other);
  // No lock file: noise.wds stands alone.
  auto entries = std::filesystem::directory_iterator(".");
  EXPECT_EQ(std::distance(std::filesystem::begin(entries), std::filesystem::end(entries)), 1);
}

}  // namespace
