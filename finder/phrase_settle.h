// Phrases and NEAR pairs settled by the texts. Their candidates are the
// documents holding every indexed word of one whose postings lie close
// enough for the words' lengths (with QUERY_GAP_MAX bytes of blanks and
// marks between two words; held positions, past 1 MiB, are close to any).
// Each candidate's text file is read once: in blocks around the places the
// postings name, or, where a candidate of the file has a held position,
// from its start and cut whole by wordcat's own scanner, the documents
// numbered by their separators as wordcat numbers them.
//
// What was settled may be kept for the next look-up of the same index
// (query_memo): a phrase or NEAR pair asked again (quarry asks the whole
// field on every key) reads no text of a document it was settled in, as
// long as the text file is the one read then.
//
// State: only what a query_memo keeps.
#pragma once

#include "finder/index_files.h"
#include "finder/lookup.h"
#include "finder/query_plan.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// Phrases and NEAR pairs settled in the documents of one index or more,
// kept between look-ups: for each (index, folder of its texts, marker) and
// each phrase or pair, the occurrences found in each document read, with
// the identity of the text file they were read in (device, inode, size,
// modification time in ns). An entry is used again only while its file's
// identity is the same; a file that could not be read is never kept. At
// most MAX_PHRASES phrases and pairs are kept per index, the one settled
// first dropped first. Look-ups of different indexes may use one memo at
// once (the members of an index set, on threads of their own); one index
// is looked up by one thread at a time.
class query_memo {
 public:
  static constexpr size_t MAX_PHRASES = 32;

  struct identity {
    uint64_t device = 0, inode = 0;
    int64_t size = -1, modified_ns = 0;
    bool operator==(const identity &) const = default;
  };
  struct entry {
    identity file;
    std::vector<query_text::occurrence> found;  // empty: the phrase does not stand there
  };
  // One phrase or pair in one index: by document, and by whether its
  // text was cut whole (the two readings may differ where the postings
  // cannot tell a wide gap).
  using phrase = std::map<std::pair<uint32_t, bool>, entry>;
  struct book {
    std::map<std::string, phrase> phrases;
    std::vector<std::string> order;  // signatures, in the order first settled
    // The phrase of SIGNATURE, made when new (dropping the oldest beyond
    // MAX_PHRASES).
    phrase &of(const std::string &signature);
  };

  // The book of INDEX with its texts read as READING says (the folder
  // they are read from, the marker and noise words they are cut with).
  book &book_of(const index_set &index, const std::string &reading);

 private:
  std::mutex lock_;
  std::map<std::pair<const index_set *, std::string>, std::unique_ptr<book>> books_;
};

namespace query_text {

// The postings a query's look-ups read, for the candidates and windows.
class phrase_postings {
 public:
  virtual ~phrase_postings() = default;
  // The documents holding PIECE (or a dotted word it is part of), ascending.
  virtual const std::vector<uint32_t> &held(const lookup_query &piece) = 0;
  // Its positions in DOCUMENT, ascending; empty when it holds none.
  virtual const std::vector<uint32_t> &positions(const lookup_query &piece, uint32_t document) = 0;
};

// How texts are read for settling.
struct settle_reading {
  std::string index_dir;            // where relative text paths are read from
  std::string marker;               // the index's separator marker
  std::vector<std::string> noise;   // the noise words beside the index
  std::function<bool()> stop;       // asked between files and blocks; true throws lookup_stopped
  query_memo *memo = nullptr;       // what was settled before, and is kept for later
};

// The documents of SCOPE (every one when nullptr) whose postings allow P
// to stand there, ascending.
std::vector<uint32_t> candidates(const plan &p, phrase_postings &postings,
                                 const std::vector<uint32_t> *scope);

// The documents of CANDIDATE (ascending) whose texts hold P, each with
// P's occurrences there into SETTLED; "PATH: why" of each text that could
// not be read appended to UNREAD. Throws lookup_stopped when READING.stop
// says so, and index_error on a damaged table.
std::vector<uint32_t> settle(index_set &index, const plan &p, const std::vector<uint32_t> &candidate,
                             phrase_postings &postings, const settle_reading &reading,
                             std::map<uint32_t, std::vector<occurrence>> &settled,
                             std::vector<std::string> &unread);

}  // namespace query_text
