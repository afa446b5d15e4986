// One entry's postings as the look-up reads them: which of them stand for
// words of the texts, and how the words past the held position are told
// apart.
//
// A posting is (document number & 0xffff) << 16 | (word position / 16)
// (format/index_format.h); an entry's postings ascend, so a document's
// postings come together, in the order of their positions.
//
// The entry's own posting. A document-start entry "DSS%05u" holds, as its
// first posting of the document it names, where that document starts; the
// separator entry ("XQX" and the marker) holds the first line of the build
// (INDEX_SEPARATOR_POSTING, the first posting of document 1). Neither is a
// word of a text: postings_words and postings_reader leave it out, so it is
// never a hit and never counted.
//
// Held positions. From byte INDEX_POSITION_HELD of a text on, every posting
// holds INDEX_POSITION_HELD. A held posting is told apart by its rank: the
// number of the same entry's held postings before it in the same text file,
// those of the file's earlier documents included, so that the held posting
// of rank k (from 0) is the word's k-th occurrence in the text from
// INDEX_POSITION_HELD on. postings_held_before counts the part of the rank
// that the file's earlier documents give.
//
// Throws index_error when .BIN turns out damaged. No process-wide state.
#pragma once

#include "finder/index_files.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Where an entry's own posting stands, when it has one: it is the first
// posting of DOCUMENT, when that posting passes is().
struct postings_own {
  int64_t document = -1;   // -1: the entry has no own posting
  bool separator = false;  // the separator entry's (else a document start's)

  // POSTING, the first of DOCUMENT, is the entry's own.
  bool is(uint32_t posting) const;
};

// The own posting of the entry whose word is WORD (a document-start entry's
// or the separator entry's; none for any other word).
postings_own postings_own_of(std::string_view word);

// The postings of ENTRY that stand for words of the texts, read from .BIN
// whole (index_postings), the entry's own left out.
std::vector<uint32_t> postings_words(index_set &index, const index_entry &entry);

// The index of the first of ENTRY's postings (all of them, its own
// included) that belongs to DOCUMENT, or -1: a short list is read whole, a
// long one searched by halving, a posting at a time.
int64_t postings_find_document(index_set &index, const index_entry &entry, uint32_t document);

// The postings of ENTRY that stand for words, read from .BIN a posting at a
// time as they are asked for: a search among them costs a block read or two
// per entry, not the whole list.
class postings_reader {
 public:
  // Throws index_error when ENTRY's postings do not lie whole in .BIN on a
  // posting boundary.
  postings_reader(index_set &index, const index_entry &entry);

  int64_t size();
  // Posting I (0 <= I < size()). Throws index_error when it cannot be read.
  uint32_t at(int64_t i);

 private:
  uint32_t raw_at(int64_t i);
  int64_t own_index();  // where the own posting stands among all, -1 for none

  index_set &index_;
  index_entry entry_;
  postings_own own_;
  int64_t own_at_ = -2;  // own_index, once found (-2: not yet)
  std::string raw_;
};

// The postings of a vector (ascending, the entry's own already left out,
// as postings_words gives them), read as a postings_reader is.
struct postings_in_memory {
  const std::vector<uint32_t> &list;
  int64_t size() const { return static_cast<int64_t>(list.size()); }
  uint32_t at(int64_t i) const { return list[static_cast<size_t>(i)]; }
};

// The index of the first posting of LIST (a postings_reader or
// postings_in_memory) whose document is not below DOCUMENT's low 16 bits;
// LIST.size() when there is none.
template <class Postings>
int64_t postings_first_of(Postings &list, uint32_t document) {
  uint32_t wanted = document & INDEX_LOW_16_BITS;
  int64_t low = 0, high = list.size();
  while (low < high) {
    int64_t middle = low + (high - low) / 2;
    if (index_posting_document(list.at(middle)) < wanted) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  return low;
}

// The held postings of LIST in the documents FILE_FIRST up to DOCUMENT
// (DOCUMENT's own not counted): the rank of DOCUMENT's first held posting
// when its text file begins with document FILE_FIRST. 0 when FILE_FIRST is
// not below DOCUMENT.
template <class Postings>
uint32_t postings_held_before(Postings &list, uint32_t file_first, uint32_t document) {
  int64_t from = postings_first_of(list, file_first);
  int64_t to = std::max(from, postings_first_of(list, document));
  uint32_t held = 0;
  for (int64_t i = from; i < to; i++) {
    if (index_posting_position(list.at(i)) == INDEX_POSITION_HELD) held++;
  }
  return held;
}
