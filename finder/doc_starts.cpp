// The document-start region of .ALP and the four ways through it.
#include "finder/doc_starts.h"

#include "finder/doc_files.h"
#include "finder/postings.h"

#include <algorithm>
#include <climits>

namespace {

// Bytes of the region read at a time by the walk.
constexpr int64_t WALK_CHUNK = 256 * INDEX_ALP_LINE_BYTES;

}  // namespace

// The number of the document ENTRY starts, or -1 when it is no
// document-start entry: its word is "DSS" and five digits and one of its
// postings belongs to the document the digits name. (A text word of that
// shape stands in another document; one equal to a real entry merged into
// it.)
int64_t doc_starts::start_of(const index_entry &entry) {
  return index_doc_start_of(entry.word, [&](uint32_t document) {
    return postings_find_document(index_, entry, document) >= 0;
  });
}

// The highest document number the build gave: that of the last table
// record's file or, when that file holds several documents, the last
// document-start entry's, found walking back from the region's end.
int64_t doc_starts::last_document() {
  int64_t last = 0;
  index_table_place place;
  if (index_table_find(index_, INT64_MAX, place)) last = place.record.first_document;
  for (int64_t at = end_ - INDEX_ALP_LINE_BYTES; at >= first_; at -= INDEX_ALP_LINE_BYTES) {
    index_entry entry;
    int64_t next = 0;
    index_entry_at(index_, at, entry, next);
    int64_t number = start_of(entry);
    if (number >= 0) return number > last ? number : last;
  }
  return last;
}

void doc_starts::find_region() {
  if (how_ != method::unknown) return;
  first_ = index_find(index_, INDEX_DOC_START_FIRST);
  end_ = index_find(index_, INDEX_DOC_START_END, first_);
  int64_t records = index_.tib.size / INDEX_TITLE_RECORD;
  int64_t bytes = end_ - first_;
  if (bytes == 0) {
    how_ = method::none;
    return;
  }
  if (bytes % INDEX_ALP_LINE_BYTES == 0) {
    if (bytes / INDEX_ALP_LINE_BYTES == records) {
      index_entry entry;
      int64_t next = 0;
      index_entry_at(index_, first_, entry, next);
      first_number_ = index_doc_start_number(entry.word);
      how_ = method::by_line;
      return;
    }
    last_document_ = last_document();
    if (last_document_ == records) {
      how_ = method::by_number;
      return;
    }
  }
  how_ = method::by_walk;
  walk_at_ = first_;
  walk_uniform_ = bytes % INDEX_ALP_LINE_BYTES == 0;
}

// The entry at walk_at_ into ENTRY, and the offset after it. Lines of one
// length are taken from a chunk of the region read at once, each checked
// against the entry before it (its word sorts after it, its postings begin
// where that one's end); others (a damaged region) and the first line read
// by index_entry_at, which checks them and reports the damage.
int64_t doc_starts::walk_entry(index_entry &entry) {
  int64_t at = walk_at_;
  if (walk_uniform_ && walk_before_end_ >= 0) {
    int64_t held_end = walk_bytes_at_ + static_cast<int64_t>(walk_bytes_.size());
    if (at < walk_bytes_at_ || at + INDEX_ALP_LINE_BYTES > held_end) {
      int64_t want = std::min(WALK_CHUNK, end_ - at);
      if (!block_read(index_.alp, at, want, walk_bytes_)) walk_bytes_.clear();
      walk_bytes_at_ = at;
      held_end = at + static_cast<int64_t>(walk_bytes_.size());
    }
    if (at + INDEX_ALP_LINE_BYTES <= held_end) {
      std::string_view line(walk_bytes_);
      line = line.substr(static_cast<size_t>(at - walk_bytes_at_), INDEX_ALP_LINE_BYTES);
      if (line.substr(INDEX_ALP_LINE_BYTES - 2) == "\r\n" &&
          index_parse_entry(line.substr(0, INDEX_ALP_LINE_BYTES - 2), entry) &&
          entry.offset == walk_before_end_ && walk_before_word_ < entry.word) {
        return at + INDEX_ALP_LINE_BYTES;
      }
    }
  }
  int64_t next = 0;
  index_entry_at(index_, at, entry, next);
  return next;
}

// The entry at AT when it is a whole entry line whose word is WORD.
bool doc_starts::entry_is(int64_t at, const std::string &word, index_entry &entry) {
  if (at < 0 || at >= index_.alp.size) return false;
  int64_t next = 0;
  index_entry_at(index_, at, entry, next);
  return entry.word == word;
}

int64_t doc_starts::entry(uint32_t document) {
  find_region();
  if (how_ == method::none) return -1;
  std::string word = index_doc_start_word(document);
  index_entry entry;
  int64_t next = 0;
  // Where the entry most likely is: on the line its number gives when every
  // line is a document start, else, for documents asked for in order, a
  // few lines after the one found last.
  int64_t at = -1;
  if (how_ == method::by_line) {
    int64_t guess = first_ + (static_cast<int64_t>(document) - first_number_) * INDEX_ALP_LINE_BYTES;
    if (guess >= first_ && guess < end_) {
      index_entry_at(index_, guess, entry, next);
      if (entry.word == word) at = guess;
    }
  } else if (after_found_ >= first_) {
    constexpr int NEAR_LINES = 8;
    int64_t line = after_found_;
    for (int k = 0; k < NEAR_LINES && line < end_ && at < 0; k++) {
      index_entry_at(index_, line, entry, next);
      if (entry.word == word) at = line;
      if (entry.word >= word) break;
      line = next;
    }
  }
  if (at < 0) {
    at = index_find(index_, word, first_);
    if (at >= end_ || !entry_is(at, word, entry)) return -1;
    index_entry_at(index_, at, entry, next);
  }
  if (start_of(entry) < 0) return -1;
  after_found_ = next;
  return at;
}

int64_t doc_starts::position(uint32_t document) {
  int64_t at = entry(document);
  if (at < 0) return -1;
  index_entry entry;
  int64_t next = 0;
  index_entry_at(index_, at, entry, next);
  // A text word of the same shape merges into the entry: take the posting
  // of the document the entry names.
  for (uint32_t posting : index_postings(index_, entry)) {
    if (index_posting_document(posting) == (document & INDEX_LOW_16_BITS))
      return index_posting_position(posting);
  }
  return -1;
}

int64_t doc_starts::title_record(uint32_t document) {
  find_region();
  std::string word = index_doc_start_word(document);
  index_entry entry;
  switch (how_) {
    case method::unknown:
    case method::none:
      return -1;
    case method::by_number:
      if (document < 1 || document > last_document_) return -1;
      return static_cast<int64_t>(document) - 1;
    case method::by_line: {
      // Every line is a document start, so when no document before this one
      // lacks a record its entry lies where its number says; one read
      // confirms it.
      int64_t before = static_cast<int64_t>(document) - first_number_;
      int64_t guess = first_ + before * INDEX_ALP_LINE_BYTES;
      if (before >= 0 && guess < end_ && entry_is(guess, word, entry)) {
        return (guess - first_) / INDEX_ALP_LINE_BYTES;
      }
      int64_t at = index_find(index_, word, first_);
      if (at >= end_ || !entry_is(at, word, entry)) return -1;
      return (at - first_) / INDEX_ALP_LINE_BYTES;
    }
    case method::by_walk:
      break;
  }
  if (static_cast<int64_t>(document) <= walk_number_) {  // asked out of order: again
    walk_at_ = first_;
    walk_starts_ = 0;
    walk_before_end_ = -1;
  }
  walk_number_ = document;
  while (walk_at_ < end_) {
    int64_t next = walk_entry(entry);
    if (entry.word >= word) {
      if (entry.word == word && start_of(entry) >= 0) return walk_starts_;
      return -1;
    }
    if (start_of(entry) >= 0) walk_starts_++;
    walk_at_ = next;
    walk_before_end_ = entry.offset + entry.count * INDEX_POSTING_BYTES;
    walk_before_word_ = entry.word;
  }
  return -1;
}

std::vector<int64_t> lookup_document_sizes(index_set &index,
                                           const std::vector<uint32_t> &documents) {
  doc_starts starts(index);
  file_start_walk files(index);
  std::vector<int64_t> sizes;
  sizes.reserve(documents.size());
  for (uint32_t document : documents) {
    int64_t size = -1;
    if (!files.starts(document + 1)) {
      int64_t begin = starts.position(document);
      int64_t end = begin >= 0 ? starts.position(document + 1) : -1;
      if (end > begin) size = end - begin;
    }
    sizes.push_back(size);
  }
  return sizes;
}

int64_t lookup_document_start(index_set &index, uint32_t document) {
  return doc_starts(index).position(document);
}

lookup_start doc_start_walk::at(uint32_t document) {
  lookup_start start;
  start.position = starts_.position(document);
  start.first_of_file = files_.file_of(document, path_) &&
                        files_.place().record.first_document == static_cast<int64_t>(document);
  return start;
}

std::vector<lookup_start> lookup_document_starts(index_set &index,
                                                 const std::vector<uint32_t> &documents) {
  doc_start_walk walk(index);
  std::vector<lookup_start> starts;
  starts.reserve(documents.size());
  for (uint32_t document : documents) starts.push_back(walk.at(document));
  return starts;
}

int64_t lookup_title_record(index_set &index, uint32_t document) {
  return doc_starts(index).title_record(document);
}
