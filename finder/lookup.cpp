// Word folding, entry search, posting decoding, document selection and the
// document's file and title.
#include "finder/lookup.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <map>

namespace {

constexpr const char DOCSTRT_WORD[] = "DOCSTRT";
constexpr const char DOCSTRT_ENTRY[] = "@^@";
constexpr const char DOC_START_PREFIX[] = "DSS";
constexpr size_t DOC_START_DIGITS = 5;
constexpr int DOCUMENT_SHIFT = 16;
constexpr uint32_t POSITION_MASK = 0xffff;

uint32_t posting_document(uint32_t posting) { return posting >> DOCUMENT_SHIFT; }

uint32_t posting_position(uint32_t posting) {
  return (posting & POSITION_MASK) * LOOKUP_POSITION_UNIT;
}

std::string doc_start_word(uint32_t document) {
  char word[sizeof DOC_START_PREFIX + DOC_START_DIGITS + 1];
  std::snprintf(word, sizeof word, "%s%05u", DOC_START_PREFIX, document & POSITION_MASK);
  return word;
}

// The document number of a document-start entry's word, or -1 when WORD is
// not "DSS" and five digits.
int64_t doc_start_number(const std::string &word) {
  if (word.size() != sizeof DOC_START_PREFIX - 1 + DOC_START_DIGITS) return -1;
  if (word.compare(0, sizeof DOC_START_PREFIX - 1, DOC_START_PREFIX) != 0) return -1;
  int64_t number = 0;
  for (size_t i = sizeof DOC_START_PREFIX - 1; i < word.size(); i++) {
    if (word[i] < '0' || word[i] > '9') return -1;
    number = number * 10 + (word[i] - '0');
  }
  return number;
}

// Where the document-start entries begin, found once per look-up.
struct doc_start_range {
  bool known = false;      // FIRST and FIRST_NUMBER have been looked for
  int64_t first = -1;      // offset of the first entry, -1 when there is none
  int64_t first_number = 0;  // its document number
};

void find_doc_starts(index_set &index, doc_start_range &range) {
  if (range.known) return;
  range.known = true;
  int64_t at = index_find(index, doc_start_word(0));
  if (at >= index.alp.size) return;
  index_entry entry;
  int64_t next = 0;
  index_entry_at(index, at, entry, next);
  int64_t number = doc_start_number(entry.word);
  if (number < 0) return;
  range.first = at;
  range.first_number = number;
}

// The entry at AT when it is a whole entry line whose word is WORD.
bool entry_is(index_set &index, int64_t at, const std::string &word) {
  if (at < 0 || at >= index.alp.size) return false;
  index_entry entry;
  int64_t next = 0;
  index_entry_at(index, at, entry, next);
  return entry.word == word;
}

// Offset of DOCUMENT's document-start entry in .ALP, -1 when there is none.
int64_t doc_start_entry(index_set &index, doc_start_range &range, uint32_t document) {
  find_doc_starts(index, range);
  if (range.first < 0) return -1;
  std::string word = doc_start_word(document);
  int64_t documents_before = static_cast<int64_t>(document & POSITION_MASK) - range.first_number;
  if (documents_before >= 0) {
    int64_t guess = range.first + documents_before * INDEX_ALP_LINE_BYTES;
    if (guess < index.alp.size && block_resync(index.alp, guess) == guess &&
        entry_is(index, guess, word)) {
      return guess;
    }
  }
  int64_t at = index_find(index, word, range.first);
  return entry_is(index, at, word) ? at : -1;
}

// The position DOCUMENT's document-start entry holds for it, -1 when none.
int64_t doc_start_position(index_set &index, doc_start_range &range, uint32_t document) {
  int64_t at = doc_start_entry(index, range, document);
  if (at < 0) return -1;
  index_entry entry;
  int64_t next = 0;
  index_entry_at(index, at, entry, next);
  // A text word of the same shape merges into the entry: take the posting
  // of the document the entry names.
  for (uint32_t posting : index_postings(index, entry)) {
    if (posting_document(posting) == (document & POSITION_MASK)) return posting_position(posting);
  }
  return -1;
}

int64_t title_record(index_set &index, doc_start_range &range, uint32_t document) {
  find_doc_starts(index, range);
  if (range.first < 0) return -1;
  std::string word = doc_start_word(document);
  // Document-start entries are 42-byte lines; when every document before
  // this one started in the index, its entry lies right where its number
  // says, and one read confirms it.
  int64_t documents_before = static_cast<int64_t>(document & POSITION_MASK) - range.first_number;
  if (documents_before >= 0) {
    int64_t guess = range.first + documents_before * INDEX_ALP_LINE_BYTES;
    if (guess < index.alp.size && block_resync(index.alp, guess) == guess &&
        entry_is(index, guess, word)) {
      return documents_before;
    }
  }
  int64_t at = index_find(index, word, range.first);
  if (!entry_is(index, at, word)) return -1;
  return (at - range.first) / INDEX_ALP_LINE_BYTES;
}

// Which table record holds the documents looked at last.
struct table_cache {
  bool valid = false;
  index_table_place place;
};

// The path of the file holding DOCUMENT. Documents come in ascending order,
// so the record wanted is most often the cached one or the one after it;
// only a jump further on takes a search.
bool file_of(index_set &index, table_cache &cache, uint32_t document, std::string &path) {
  index_table_place &place = cache.place;
  bool held = cache.valid && document >= place.record.first_document &&
              document < place.next_first;
  if (!held && cache.valid && document >= place.next_first &&
      place.next_offset < index.tbl.size) {
    index_table_at(index, place.next_offset, place);
    held = document < place.next_first;
  }
  if (!held) {
    cache.valid = index_table_find(index, document, place);
    if (!cache.valid) return false;
  }
  path = place.record.path;
  return true;
}

// DOCUMENT, just placed in the table through CACHE, lies past the first
// document of the table's last file and has no document start. Every
// document that holds a word starts with a document-start entry, so such a
// posting names a document that no listed file gave.
bool beyond_last_file(const table_cache &cache, uint32_t document) {
  return cache.valid && cache.place.next_first == INT64_MAX &&
         document > cache.place.record.first_document;
}

// Fills DOCUMENT's file and title; STARTS and TABLE carry what the last
// document's naming found. WORD names the entry of its first hit in the
// damage message ("" when not known).
void name_document(index_set &index, doc_start_range &starts, table_cache &table,
                   lookup_document &document, const std::string &word) {
  document.in_table = file_of(index, table, document.number, document.path);
  int64_t title = title_record(index, starts, document.number);
  document.has_title = title >= 0;
  document.title.clear();
  if (title >= 0) {
    std::string record;
    index_title_record(index, title, record);
    document.title = index_title_text(record);
  } else if (beyond_last_file(table, document.number)) {
    throw index_error(index.bin.name + ": damaged binary index: a posting" +
                      (word.empty() ? "" : " of " + word) + " names document " +
                      std::to_string(document.number) + ", beyond the last file of " +
                      index.tbl.name);
  }
}

}  // namespace

lookup_query lookup_fold(std::string_view word) {
  lookup_query query;
  if (!word.empty() && word.back() == '*') {
    query.prefix = true;
    word.remove_suffix(1);
  }
  std::string &key = query.key;
  bool after_dot = false;  // the last character taken was a '.'
  size_t used = 0;
  for (; used < word.size() && key.size() < LOOKUP_WORD_MAX; used++) {
    char c = word[used];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    key += c;
    if (after_dot) {  // taken after a dot: does not count towards the cut
      after_dot = false;
      continue;
    }
    if (c == '.') {
      after_dot = true;
      continue;
    }
    if (key.size() == LOOKUP_WORD_CUT) {
      used++;
      break;
    }
  }
  // A dot that ends the word is not part of it ("end." is END).
  if (after_dot && used == word.size()) key.pop_back();
  if (!query.prefix && key == DOCSTRT_WORD) key = DOCSTRT_ENTRY;
  return query;
}

std::vector<index_entry> lookup_entries(index_set &index, const lookup_query &query) {
  std::vector<index_entry> entries;
  int64_t at = index_find(index, query.key);
  while (at < index.alp.size) {
    index_entry entry;
    int64_t next = 0;
    index_entry_at(index, at, entry, next);
    bool match = query.prefix ? entry.word.compare(0, query.key.size(), query.key) == 0
                              : entry.word == query.key;
    if (!match) break;
    entries.push_back(std::move(entry));
    at = next;
  }
  return entries;
}

std::vector<int64_t> lookup_document_sizes(index_set &index,
                                           const std::vector<uint32_t> &documents) {
  doc_start_range range;
  table_cache table;
  std::vector<int64_t> sizes;
  sizes.reserve(documents.size());
  std::string path;
  for (uint32_t document : documents) {
    int64_t size = -1;
    bool next_in_file = file_of(index, table, document, path) &&
                        document + 1 < static_cast<uint64_t>(table.place.next_first);
    if (next_in_file) {
      int64_t begin = doc_start_position(index, range, document);
      int64_t end = begin >= 0 ? doc_start_position(index, range, document + 1) : -1;
      if (end > begin) size = end - begin;
    }
    sizes.push_back(size);
  }
  return sizes;
}

int64_t lookup_document_start(index_set &index, uint32_t document) {
  doc_start_range range;
  return doc_start_position(index, range, document);
}

int64_t lookup_title_record(index_set &index, uint32_t document) {
  doc_start_range range;
  return title_record(index, range, document);
}

lookup_result lookup_run(index_set &index, const std::vector<lookup_query> &queries,
                         lookup_mode mode, lookup_naming naming) {
  // Postings of every distinct matched entry, read once, and per query the
  // documents its entries occur in.
  std::map<std::string, std::vector<uint32_t>> postings;
  std::map<std::string, index_entry> matched;
  std::vector<std::vector<uint32_t>> query_documents;
  for (const lookup_query &query : queries) {
    std::vector<uint32_t> documents;
    for (const index_entry &entry : lookup_entries(index, query)) {
      auto found = postings.find(entry.word);
      if (found == postings.end()) {
        found = postings.emplace(entry.word, index_postings(index, entry)).first;
        matched.emplace(entry.word, entry);
      }
      for (uint32_t posting : found->second) documents.push_back(posting_document(posting));
    }
    std::sort(documents.begin(), documents.end());
    documents.erase(std::unique(documents.begin(), documents.end()), documents.end());
    query_documents.push_back(std::move(documents));
  }

  std::vector<uint32_t> selected;
  for (size_t q = 0; q < query_documents.size(); q++) {
    if (q == 0) {
      selected = query_documents[0];
      continue;
    }
    std::vector<uint32_t> combined;
    const std::vector<uint32_t> &other = query_documents[q];
    if (mode == lookup_mode::all) {
      std::set_intersection(selected.begin(), selected.end(), other.begin(), other.end(),
                            std::back_inserter(combined));
    } else {
      std::set_union(selected.begin(), selected.end(), other.begin(), other.end(),
                     std::back_inserter(combined));
    }
    selected = std::move(combined);
  }

  lookup_result result;
  result.documents.resize(selected.size());
  for (size_t d = 0; d < selected.size(); d++) result.documents[d].number = selected[d];
  uint32_t word_number = 0;
  for (const auto &[word, list] : postings) {
    result.words.push_back(word);
    result.entries.push_back(matched[word]);
    uint32_t holding = 0;  // postings ascend, so each document's come together
    for (size_t p = 0; p < list.size(); p++) {
      if (p == 0 || posting_document(list[p]) != posting_document(list[p - 1])) holding++;
    }
    result.word_documents.push_back(holding);
    for (uint32_t posting : list) {
      uint32_t document = posting_document(posting);
      auto at = std::lower_bound(selected.begin(), selected.end(), document);
      if (at == selected.end() || *at != document) continue;
      result.documents[at - selected.begin()].hits.push_back(
          {posting_position(posting), word_number});
    }
    word_number++;
  }

  for (lookup_document &document : result.documents) {
    std::sort(document.hits.begin(), document.hits.end());
  }
  if (naming == lookup_naming::none) return result;
  doc_start_range starts;
  table_cache table;
  for (lookup_document &document : result.documents) {
    name_document(index, starts, table, document, result.words[document.hits.front().word]);
  }
  return result;
}

std::vector<lookup_hit> lookup_document_hits(index_set &index,
                                             const std::vector<index_entry> &entries,
                                             uint32_t document) {
  std::vector<lookup_hit> hits;
  uint32_t wanted = document & POSITION_MASK;
  std::string raw;
  for (size_t w = 0; w < entries.size(); w++) {
    const index_entry &entry = entries[w];
    if (entry.offset % INDEX_POSTING_BYTES != 0 || entry.offset > index.bin.size ||
        entry.count > (index.bin.size - entry.offset) / INDEX_POSTING_BYTES) {
      index_postings(index, entry);  // reports the damage
    }
    auto posting_at = [&](int64_t i) {
      if (!block_read(index.bin, entry.offset + i * INDEX_POSTING_BYTES, INDEX_POSTING_BYTES,
                      raw) ||
          raw.size() != INDEX_POSTING_BYTES) {
        throw index_error(index.bin.name + ": cannot read the postings of " + entry.word);
      }
      const unsigned char *b = reinterpret_cast<const unsigned char *>(raw.data());
      return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
    };
    // Postings ascend: the first of the document is found by halving.
    int64_t low = 0, high = entry.count;
    while (low < high) {
      int64_t middle = low + (high - low) / 2;
      if (posting_document(posting_at(middle)) < wanted) {
        low = middle + 1;
      } else {
        high = middle;
      }
    }
    for (int64_t i = low; i < entry.count; i++) {
      uint32_t posting = posting_at(i);
      if (posting_document(posting) != wanted) break;
      hits.push_back({posting_position(posting), static_cast<uint32_t>(w)});
    }
  }
  std::sort(hits.begin(), hits.end());
  return hits;
}

void lookup_name(index_set &index, lookup_document &document) {
  doc_start_range starts;
  table_cache table;
  name_document(index, starts, table, document, "");
}
