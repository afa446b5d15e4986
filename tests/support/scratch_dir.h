// A test's scratch folder: a fresh, empty folder made with mkdtemp under the
// temporary directory (TMPDIR, else /tmp) and removed, with everything in
// it, when the object goes. A test fixture holds one as a member, so every
// test gets its own folder and no test sees what another left.
//
//   scratch_dir scratch_{"line_index_"};  // e.g. /tmp/line_index_Ab12Cd
//   std::string file = scratch_.path() + "/f0";
#pragma once

#include <stdlib.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <system_error>

class scratch_dir {
 public:
  // Makes TMPDIR/PREFIX followed by six random characters; throws
  // std::system_error when the folder cannot be made.
  explicit scratch_dir(const std::string &prefix)
      : path_((std::filesystem::temp_directory_path() / (prefix + "XXXXXX")).string()) {
    if (mkdtemp(path_.data()) == nullptr)
      throw std::system_error(errno, std::generic_category(), "mkdtemp " + path_);
  }
  ~scratch_dir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  scratch_dir(const scratch_dir &) = delete;
  scratch_dir &operator=(const scratch_dir &) = delete;

  const std::string &path() const { return path_; }

 private:
  std::string path_;
};
