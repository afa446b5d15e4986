// Support for wordcat's end-to-end tests: each test gets a fresh temporary
// working directory holding an empty "noise.wds", runs build/wordcat there
// with standard input at its end, and reads back the console (standard
// output), the exit status and the files the run left.
#pragma once

#include "tests/support/program_argv.h"
#include "tests/support/scratch_dir.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace wordcat_e2e {

struct run_result {
  int status;           // exit status, or -1 when the program did not exit normally
  std::string console;  // everything written to standard output
  std::string errors;   // everything written to standard error
  int signal = 0;       // the signal that ended the program, 0 when it exited
};

inline std::string slurp(const std::filesystem::path &path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A golden file of tests/e2e/golden/.
inline std::string golden(const std::string &name) {
  std::filesystem::path path = std::filesystem::path(QUARRY_SOURCE_DIR) / "tests/e2e/golden" / name;
  EXPECT_TRUE(std::filesystem::exists(path)) << path;
  return slurp(path);
}

// The journal with every stream pointer replaced by "PTR".
inline std::string masked_journal(const std::string &journal) {
  static const std::regex pointer("(OPENING|CLOSING ) (0x[0-9a-f]+|\\(nil\\))");
  return std::regex_replace(journal, pointer, "$1 PTR");
}

// The journal with its stream names renumbered in order of use: each
// OPENING shows the next number ("S1", "S2", ...), each CLOSING the number
// of the open stream of its name ("S?" when none of that name is open).
// Two journals that open and close the same files in the same order agree
// whatever the names, unless one of them shows two open streams under one
// name: the later open takes the name over and the first close then names
// the wrong stream.
inline std::string renumbered_journal(const std::string &journal) {
  static const std::regex entry("(OPENING|CLOSING ) (0x[0-9a-f]+|\\(nil\\))");
  std::map<std::string, long> open;
  long opened = 0;
  std::string out;
  auto last = journal.cbegin();
  for (std::sregex_iterator it(journal.begin(), journal.end(), entry), end; it != end; ++it) {
    const std::smatch &m = *it;
    out.append(last, m[0].first);
    out += m[1].str() + " S";
    if (m[1] == "OPENING") {
      open[m[2].str()] = ++opened;
      out += std::to_string(opened);
    } else {
      auto found = open.find(m[2].str());
      out += found == open.end() ? "?" : std::to_string(found->second);
      if (found != open.end()) open.erase(found);
    }
    last = m[0].second;
  }
  out.append(last, journal.cend());
  return out;
}

class wordcat_test : public ::testing::Test {
 protected:
  void SetUp() override { write_file("noise.wds", ""); }

  // Runs wordcat with ARGS in the working directory; IN_CHILD, when given,
  // runs in the child just before wordcat starts (to set a limit).
  run_result run(const std::vector<std::string> &args,
                 const std::function<void()> &in_child = {}) const {
    std::filesystem::path out = dir_.parent_path() / (dir_.filename().string() + ".out");
    std::filesystem::path err = dir_.parent_path() / (dir_.filename().string() + ".err");
    program_argv command("wordcat", args);
    pid_t child = fork();
    if (child == 0) {
      if (chdir(dir_.c_str()) != 0) _exit(127);
      int in = open("/dev/null", O_RDONLY);
      int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      dup2(in, STDIN_FILENO);
      dup2(o, STDOUT_FILENO);
      dup2(e, STDERR_FILENO);
      if (in_child) in_child();
      execv(command.path.c_str(), command.argv.data());
      _exit(127);
    }
    int wait_status = 0;
    waitpid(child, &wait_status, 0);
    run_result result{WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : -1, slurp(out), slurp(err)};
    std::filesystem::remove(out);
    std::filesystem::remove(err);
    return result;
  }

  void write_file(const std::string &name, const std::string &bytes) const {
    std::ofstream file(dir_ / name, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }

  std::string read_file(const std::string &name) const { return slurp(dir_ / name); }

  bool file_exists(const std::string &name) const {
    return std::filesystem::exists(std::filesystem::symlink_status(dir_ / name));
  }

  // The names in the working directory, sorted.
  std::set<std::string> files() const {
    std::set<std::string> names;
    for (const auto &entry : std::filesystem::directory_iterator(dir_))
      names.insert(entry.path().filename().string());
    return names;
  }

  // Names in the working directory with extension EXT (such as "AAA").
  std::vector<std::string> files_with_extension(const std::string &ext) const {
    std::vector<std::string> names;
    for (const auto &name : files())
      if (name.size() > ext.size() + 1 && name.compare(name.size() - ext.size() - 1, std::string::npos, "." + ext) == 0)
        names.push_back(name);
    return names;
  }

  const std::filesystem::path &dir() const { return dir_; }

 private:
  scratch_dir scratch_{"quarry_e2e_"};
  std::filesystem::path dir_ = scratch_.path();
};

// Number of LF-ended lines of TEXT.
inline size_t line_count(const std::string &text) {
  return static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
}

// The alphabetic and binary index of the sorted word lines LINES
// ("WORD %08x" each), as the index formats spell them: one entry
// "%-20s%-10ld%-10ld\r\n" per run of equal words, each posting 4 bytes, least
// significant first.
inline std::pair<std::string, std::string> index_of(const std::vector<std::string> &lines) {
  std::string alp, bin;
  std::string word;
  long count = 0, offset = 0;
  char piece[64];
  for (const auto &line : lines) {
    size_t blank = line.find(' ');
    std::string w = line.substr(0, blank);
    unsigned long posting = std::stoul(line.substr(blank + 1), nullptr, 16);
    if (count == 0 || w != word) {
      if (count > 0) {
        std::snprintf(piece, sizeof piece, "%-10ld\r\n", count);
        alp += piece;
      }
      alp += w + std::string(w.size() < 20 ? 20 - w.size() : 0, ' ');
      std::snprintf(piece, sizeof piece, "%-10ld", offset);
      alp += piece;
      word = w;
      count = 0;
    }
    for (int i = 0; i < 4; ++i) bin.push_back(static_cast<char>((posting >> (8 * i)) & 0xff));
    ++count;
    offset += 4;
  }
  std::snprintf(piece, sizeof piece, "%-10ld\r\n", count);
  alp += piece;
  return {alp, bin};
}

}  // namespace wordcat_e2e
