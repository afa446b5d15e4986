// Whole reads and writes on descriptors: the end of a file, a read the
// system refuses (a directory), writes it refuses (/dev/full).
#include "format/fd_io.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

// Checks the descriptor helpers on a temporary file, then on descriptors where the system refuses
// the transfer. Each fixture test gets its own empty file, closed again in TearDown.
class fd_io : public ::testing::Test {
 protected:
  void SetUp() override {
    std::FILE *f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    // The duplicate keeps the unnamed file alive after fclose closes the stream's own descriptor.
    fd_ = dup(fileno(f));
    std::fclose(f);
  }
  void TearDown() override { close(fd_); }
  int fd_ = -1;
};

TEST_F(fd_io, written_bytes_read_back_up_to_the_end) {
  const std::string text = "ABCDEFGHIJ";
  ASSERT_EQ(write_all(fd_, text.data(), text.size()), text.size());
  // Puts two bytes at offset 3, over DE, giving ABCxyFGHIJ.
  ASSERT_TRUE(pwrite_fully(fd_, "xy", 2, 3));
  char bytes[32];
  EXPECT_EQ(pread_fully(fd_, bytes, 4, 2), 4);
  EXPECT_EQ(std::string(bytes, 4), "CxyF");
  EXPECT_EQ(pread_fully(fd_, bytes, sizeof bytes, 6), 4);  // fewer at the end
  EXPECT_EQ(std::string(bytes, 4), "GHIJ");
  EXPECT_EQ(pread_fully(fd_, bytes, sizeof bytes, 100), 0);
  bool failed = false;
  EXPECT_EQ(pread_upto(fd_, bytes, sizeof bytes, 0, &failed), text.size());
  EXPECT_FALSE(failed);
}

TEST(fd_io_refused, read_of_a_directory_fails) {
  int fd = open(".", O_RDONLY | O_DIRECTORY);
  ASSERT_GE(fd, 0);
  char bytes[8];
  // A directory opens for reading but its bytes cannot be read, so -1 is told apart from the 0 of
  // a file's end.
  EXPECT_EQ(pread_fully(fd, bytes, sizeof bytes, 0), -1);
  bool failed = false;
  // The count is 0 here as at a file's end; only the flag tells them apart.
  EXPECT_EQ(pread_upto(fd, bytes, sizeof bytes, 0, &failed), 0u);
  EXPECT_TRUE(failed);
  close(fd);
}

TEST(fd_io_refused, writes_to_a_full_device_fail) {
  int fd = open("/dev/full", O_WRONLY);
  if (fd < 0) GTEST_SKIP() << "no /dev/full";
  EXPECT_EQ(write_all(fd, "abc", 3), 0u);
  EXPECT_FALSE(pwrite_fully(fd, "abc", 3, 0));
  EXPECT_TRUE(pwrite_fully(fd, "", 0, 0));  // nothing to write
  close(fd);
}

}  // namespace
