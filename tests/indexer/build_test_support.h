// Test support for the builder's unit tests: every test runs in a fresh temporary working directory holding an
// empty "noise.wds", with all of the builder's process-wide state back at
// program start and a read buffer in place; the console can be captured.
#pragma once

#include "indexer/build_files.h"
#include "indexer/build_state.h"
#include "indexer/folder_lock.h"
#include "indexer/index_files.h"
#include "indexer/index_writer.h"
#include "indexer/indexing_pass.h"
#include "indexer/journal.h"
#include "indexer/noise.h"
#include "indexer/scanner.h"
#include "indexer/splitter.h"
#include "indexer/titles.h"
#include "tests/support/scratch_dir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>

namespace build_test {

class work_dir : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_);
    build_state_reset();
    journal_reset();
    noise_reset();
    titles_reset();
    splitter_reset();
    scanner_start_file();
    index_writer_reset();
    index_files_reset();
    source_list_reset();
    g_build.read_buffer = read_buffer_;
    write_file("noise.wds", "");
  }

  void TearDown() override {
    g_build.read_buffer = nullptr;
    unlock_working_directory();
    std::filesystem::current_path(previous_);
  }

  static void write_file(const std::string &name, const std::string &bytes) {
    std::ofstream out(name, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }

  static std::string read_file(const std::string &name) {
    std::ifstream in(name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  static bool file_exists(const std::string &name) { return std::filesystem::exists(name); }

  static void set_marker(const char *marker) {
    std::memset(g_build.marker, 0, sizeof g_build.marker);
    std::strncpy(g_build.marker, marker, sizeof g_build.marker - 1);
  }

 private:
  unsigned char read_buffer_[READ_BLOCK_SIZE];
  scratch_dir scratch_{"quarry_build_"};
  std::filesystem::path dir_ = scratch_.path();
  std::filesystem::path previous_;
};

// Starts capturing the console (standard output).
inline void capture_console() { ::testing::internal::CaptureStdout(); }

// What the console received since capture_console.
inline std::string captured_console() { return ::testing::internal::GetCapturedStdout(); }

// Inside a death test: sends the console to standard error, where the
// death-test matcher looks.
inline void console_to_stderr() {
  std::fflush(stdout);
  dup2(STDERR_FILENO, STDOUT_FILENO);
}

// The journal with every stream pointer replaced by "PTR".
inline std::string masked_journal(const std::string &journal) {
  static const std::regex pointer("(OPENING|CLOSING ) (0x[0-9a-f]+|\\(nil\\))");
  return std::regex_replace(journal, pointer, "$1 PTR");
}

}  // namespace build_test
