// A set of run-file names held compactly. Runs are named from a counter
// ("%s%08x.%s": a directory, eight lowercase hex digits, a dot and the pass
// letters), so a name of that form below MAX_RUN_FILES is one bit in a map
// of its directory and letters: a build of 60,000 runs holds a few
// kilobytes of names, not one string per run. Any other name is kept whole.
//
// State: each set owns its bits and names. Used by one thread at a time.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

// Run files a build can name: the names carry a 16-bit counter.
constexpr int32_t MAX_RUN_FILES = 65536;

class run_name_set {
 public:
  // True when NAME was not in the set (it is now).
  bool insert(const std::string &name);
  // True when NAME was in the set (it is not now).
  bool erase(const std::string &name);
  bool contains(const std::string &name) const;
  void clear();

 private:
  // The numbers of one directory and pass letters, a bit each.
  using numbers = std::vector<bool>;
  // The bit of NAME and its family, when NAME has the counter's form.
  struct counted {
    std::string family;  // the name less its digits
    uint32_t number;
  };
  static bool counted_form(const std::string &name, counted &form);

  std::map<std::string, numbers> counted_;
  std::set<std::string> others_;
};
