// An entry's own posting, its word postings, and reading them one by one.
#include "finder/postings.h"

#include <algorithm>

// The separator's own posting is matched by its whole value, since other postings of that document
// can stand for words. For a document start the number alone decides, so the caller must pass that
// document's first posting.
bool postings_own::is(uint32_t posting) const {
  if (document < 0) return false;
  if (separator) return posting == INDEX_SEPARATOR_POSTING;
  return index_posting_document(posting) == static_cast<uint32_t>(document);
}

postings_own postings_own_of(std::string_view word) {
  postings_own own;
  int64_t number = index_doc_start_number(word);
  if (number >= 0) {
    own.document = number;
  } else if (index_is_separator_word(word)) {
    own.document = index_posting_document(INDEX_SEPARATOR_POSTING);
    own.separator = true;
  }
  return own;
}

std::vector<uint32_t> postings_words(index_set &index, const index_entry &entry) {
  std::vector<uint32_t> list = index_postings(index, entry);
  postings_own own = postings_own_of(entry.word);
  if (own.document >= 0) {
    // The list ascends, so the first match is the document's first posting; later ones of the same
    // document stay.
    auto found = std::find_if(list.begin(), list.end(),
                              [&own](uint32_t posting) { return own.is(posting); });
    if (found != list.end()) list.erase(found);
  }
  return list;
}

int64_t postings_find_document(index_set &index, const index_entry &entry, uint32_t document) {
  constexpr int64_t read_whole = 16;  // a list this short is read in one go
  if (entry.count <= read_whole) {
    std::vector<uint32_t> list = index_postings(index, entry);
    for (size_t i = 0; i < list.size(); i++) {
      if (index_posting_document(list[i]) == document) return static_cast<int64_t>(i);
    }
    return -1;
  }
  std::vector<uint32_t> one;
  int64_t low = 0, high = entry.count;  // postings before LOW belong to lower documents
  // Postings from HIGH on belong to DOCUMENT or a higher one, so the loop ends on the first not
  // below it. In 20 postings where DOCUMENT begins at 12, the middles read are 10, 15, 13, 12 and
  // 11.
  while (low < high) {
    int64_t middle = low + (high - low) / 2;
    one = index_postings(index, {entry.word, entry.offset + middle * INDEX_POSTING_BYTES, 1});
    if (index_posting_document(one[0]) < document) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  // All postings belong to lower documents, and a read at LOW would pass the end of the list.
  if (low == entry.count) return -1;
  one = index_postings(index, {entry.word, entry.offset + low * INDEX_POSTING_BYTES, 1});
  return index_posting_document(one[0]) == document ? low : -1;
}

postings_reader::postings_reader(index_set &index, const index_entry &entry)
    : index_(index), entry_(entry), own_(postings_own_of(entry.word)) {
  // Testing the offset against the size first keeps the subtraction from going negative, and
  // dividing the room left avoids an overflow in COUNT times INDEX_POSTING_BYTES.
  if (entry.offset % INDEX_POSTING_BYTES != 0 || entry.offset > index.bin.size ||
      entry.count > (index.bin.size - entry.offset) / INDEX_POSTING_BYTES) {
    index_postings(index, entry);  // reports the damage
  }
}

uint32_t postings_reader::raw_at(int64_t i) {
  if (!block_read(index_.bin, entry_.offset + i * INDEX_POSTING_BYTES, INDEX_POSTING_BYTES,
                  raw_) ||
      raw_.size() != INDEX_POSTING_BYTES) {
    throw index_error(index_.bin.name + ": cannot read the postings of " + entry_.word);
  }
  return index_get_posting(reinterpret_cast<const unsigned char *>(raw_.data()));
}

int64_t postings_reader::own_index() {
  if (own_at_ != -2) return own_at_;
  own_at_ = -1;
  if (own_.document < 0) return own_at_;
  // The first posting of the own document, found by halving.
  struct every_posting {
    // Reads through raw_at, so the index found counts all postings; size() and at() depend on
    // own_index themselves.
    postings_reader &reader;
    int64_t size() const { return reader.entry_.count; }
    uint32_t at(int64_t i) const { return reader.raw_at(i); }
  } all{*this};
  int64_t low = postings_first_of(all, static_cast<uint32_t>(own_.document));
  if (low < entry_.count && own_.is(raw_at(low))) own_at_ = low;
  return own_at_;
}

int64_t postings_reader::size() { return entry_.count - (own_index() >= 0 ? 1 : 0); }

// With the own posting at 2 of 5, size() is 4, at(1) reads raw posting 1 and at(2) reads raw
// posting 3.
uint32_t postings_reader::at(int64_t i) {
  int64_t own = own_index();
  return raw_at(own >= 0 && i >= own ? i + 1 : i);
}
