// The first document and the first run of each listed file of the indexing
// pass, when its files are split out of order: a file's numbers are those
// after every earlier file's documents and runs, so they are known once
// each earlier file has told how many it holds. Files tell their counts in
// any order; the numbers become known in list order.
//
// State: the numbers of the frontier (the first file whose own counts are
// not yet told) and the counts told by files after it. Used under its
// owner's lock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>

struct file_numbers {
  int32_t document;  // the file's first document in the build
  int32_t run;       // the number of its first run
};

class first_numbers {
 public:
  // File 0's numbers are FIRST.
  explicit first_numbers(file_numbers first) : frontier_numbers_(first) {}

  // The first file whose own counts are not told yet: the numbers of every
  // file up to it (it included) are known.
  size_t frontier() const { return frontier_; }
  file_numbers frontier_numbers() const { return frontier_numbers_; }
  // FILE's numbers are known (FILE <= frontier()).
  bool known(size_t file) const { return file <= frontier_; }

  // FILE (at or after the frontier, told once) holds DOCUMENTS documents and
  // RUNS runs. KNOWN(file, numbers) is called for each file whose numbers
  // this makes known, in list order; the last one is the new frontier.
  template <typename Known>
  void tell(size_t file, int32_t documents, int32_t runs, Known &&known);

 private:
  struct counts {
    bool told = false;
    int32_t documents = 0;
    int32_t runs = 0;
  };
  size_t frontier_ = 0;
  file_numbers frontier_numbers_;
  std::deque<counts> told_;  // of the frontier and the files after it
};

template <typename Known>
void first_numbers::tell(size_t file, int32_t documents, int32_t runs, Known &&known) {
  size_t at = file - frontier_;
  if (told_.size() <= at) told_.resize(at + 1);
  told_[at] = {true, documents, runs};
  while (!told_.empty() && told_.front().told) {
    frontier_numbers_.document += told_.front().documents;
    frontier_numbers_.run += told_.front().runs;
    told_.pop_front();
    ++frontier_;
    known(frontier_, frontier_numbers_);
  }
}
