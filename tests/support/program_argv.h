// The argument vector of one of the build folder's programs, ready for
// execv: the program's path, then the arguments, then a null pointer. The
// strings are the object's own copies, so it is neither copied nor moved.
#pragma once

#include <string>
#include <vector>

struct program_argv {
  program_argv(const std::string &program, const std::vector<std::string> &args)
      : path(std::string(QUARRY_BINARY_DIR) + "/" + program), copies(args) {
    argv.push_back(path.data());
    for (std::string &a : copies) argv.push_back(a.data());
    argv.push_back(nullptr);
  }
  program_argv(const program_argv &) = delete;
  program_argv &operator=(const program_argv &) = delete;

  std::string path;
  std::vector<std::string> copies;
  std::vector<char *> argv;
};
