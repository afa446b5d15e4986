// Helpers shared by the fuzz targets: a private temporary working folder
// (entered once per process and removed at exit), quiet standard streams,
// splitting an input into parts and writing and clearing files.
//
// State: the path of the temporary folder, kept for its removal at exit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Creates a folder "quarry-fuzz-NAME-XXXXXX" under $TMPDIR (or /tmp),
// makes it the working folder and has it removed with everything in it when
// the process exits normally. Aborts when the folder cannot be made.
void fuzz_enter_temp_dir(const char *name);

// Standard output goes to /dev/null and standard input comes from it, so
// that console lines do not flood the fuzzer's log and key waits return at
// once. libFuzzer's own reports go to standard error and stay. With
// QUARRY_FUZZ_VERBOSE set in the environment both streams stay as they are
// (to see the console lines of one input).
void fuzz_quiet();

// Removes every entry of the working folder (folders with their contents)
// except those named in KEEP.
void fuzz_clear_dir(const std::vector<std::string> &keep = {});

// Writes SIZE bytes of DATA to NAME in the working folder, replacing it.
// Aborts when the file cannot be written.
void fuzz_write_file(const char *name, const void *data, size_t size);
inline void fuzz_write_file(const char *name, std::string_view text) {
  fuzz_write_file(name, text.data(), text.size());
}

// The file NAME whole, or "" when it cannot be read.
std::string fuzz_read_file(const char *name);

// DATA cut at every occurrence of DELIMITER (not empty): the parts between,
// in order, DELIMITER itself not included. An input without DELIMITER is one
// part.
std::vector<std::string_view> fuzz_split(std::string_view data, std::string_view delimiter);

// Reads the next little-endian value of up to BYTES bytes from DATA,
// advancing it; missing bytes count as 0.
uint32_t fuzz_take(std::string_view &data, int bytes);

// Aborts with MESSAGE on standard error when CONDITION is false: a broken
// property is reported as a crash, with the input kept.
void fuzz_check(bool condition, const char *message);
