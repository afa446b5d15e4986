// Word folding, entry search, posting decoding, document selection and the
// document's file and title.
#include "finder/lookup.h"

#include "format/word_cut.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <map>

namespace {

// The first posting of ENTRY that belongs to DOCUMENT, or -1: the postings
// of an entry ascend, so a binary search over them in .BIN finds it.
int64_t posting_of_document(index_set &index, const index_entry &entry, uint32_t document) {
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
  while (low < high) {
    int64_t middle = low + (high - low) / 2;
    one = index_postings(index, {entry.word, entry.offset + middle * INDEX_POSTING_BYTES, 1});
    if (index_posting_document(one[0]) < document) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  if (low == entry.count) return -1;
  one = index_postings(index, {entry.word, entry.offset + low * INDEX_POSTING_BYTES, 1});
  return index_posting_document(one[0]) == document ? low : -1;
}

// The number of the document ENTRY starts, or -1 when it is no
// document-start entry: its word is "DSS" and five digits and one of its
// postings belongs to the document the digits name. (A text word of that
// shape stands in another document; one equal to a real entry merged into
// it.)
int64_t doc_start_of(index_set &index, const index_entry &entry) {
  return index_doc_start_of(entry.word, [&](uint32_t document) {
    return posting_of_document(index, entry, document) >= 0;
  });
}

// Where the document-start entries lie, found once per look-up. All of
// them sort between "DSS0" and "DSS:", among the text words of that shape
// (DSS1, DSS00001X, DSS0A, ...); every line there is a 42-byte line.
//
// The record of document D is the number of document-start entries before
// D's. When the region holds as many lines as .TIB holds records, every
// line is a document start and D's record is its line number; when every
// document up to the last has a record, D's record is D - 1. Only an index
// with text words of that shape and listed files without words needs the
// entries counted, walking the region once per look-up (documents are
// asked for in ascending order).
struct doc_starts {
  enum class method { unknown, none, by_line, by_number, by_walk };
  method how = method::unknown;
  int64_t first = 0;  // offset of the region's first line
  int64_t end = 0;    // offset just past its last
  int64_t first_number = 0;   // by_line: the document of the first line
  int64_t last_document = 0;  // by_number: the highest document number
  int64_t walk_at = 0;        // by_walk: the next line to look at
  int64_t walk_starts = 0;    //          document-start entries before it
  int64_t walk_number = -1;   //          the document asked for last
  bool walk_uniform = false;  //          every line is INDEX_ALP_LINE_BYTES long
  std::string walk_bytes;     //          the region's bytes from WALK_BYTES_AT on
  int64_t walk_bytes_at = 0;
  int64_t walk_before_end = -1;   //          where the postings of the entry before
  std::string walk_before_word;   //          WALK_AT end, and its word (-1: not known)
  int64_t after_found = -1;   // the line after the start entry found last
};

// Bytes of the region read at a time by the walk.
constexpr int64_t WALK_CHUNK = 256 * INDEX_ALP_LINE_BYTES;

// The highest document number the build gave: that of the last table
// record's file or, when that file holds several documents, the last
// document-start entry's, found walking back from the region's end.
int64_t last_document(index_set &index, const doc_starts &starts) {
  int64_t last = 0;
  index_table_place place;
  if (index_table_find(index, INT64_MAX, place)) last = place.record.first_document;
  for (int64_t at = starts.end - INDEX_ALP_LINE_BYTES; at >= starts.first;
       at -= INDEX_ALP_LINE_BYTES) {
    index_entry entry;
    int64_t next = 0;
    index_entry_at(index, at, entry, next);
    int64_t number = doc_start_of(index, entry);
    if (number >= 0) return number > last ? number : last;
  }
  return last;
}

void find_doc_starts(index_set &index, doc_starts &starts) {
  if (starts.how != doc_starts::method::unknown) return;
  starts.first = index_find(index, INDEX_DOC_START_FIRST);
  starts.end = index_find(index, INDEX_DOC_START_END, starts.first);
  int64_t records = index.tib.size / INDEX_TITLE_RECORD;
  int64_t bytes = starts.end - starts.first;
  if (bytes == 0) {
    starts.how = doc_starts::method::none;
    return;
  }
  if (bytes % INDEX_ALP_LINE_BYTES == 0) {
    if (bytes / INDEX_ALP_LINE_BYTES == records) {
      index_entry entry;
      int64_t next = 0;
      index_entry_at(index, starts.first, entry, next);
      starts.first_number = index_doc_start_number(entry.word);
      starts.how = doc_starts::method::by_line;
      return;
    }
    starts.last_document = last_document(index, starts);
    if (starts.last_document == records) {
      starts.how = doc_starts::method::by_number;
      return;
    }
  }
  starts.how = doc_starts::method::by_walk;
  starts.walk_at = starts.first;
  starts.walk_uniform = bytes % INDEX_ALP_LINE_BYTES == 0;
}

// The entry at STARTS.walk_at into ENTRY, and the offset after it. Lines of
// one length are taken from a chunk of the region read at once, each checked
// against the entry before it (its word sorts after it, its postings begin
// where that one's end); others (a damaged region) and the first line read
// by index_entry_at, which checks them and reports the damage.
int64_t walk_entry(index_set &index, doc_starts &starts, index_entry &entry) {
  int64_t at = starts.walk_at;
  if (starts.walk_uniform && starts.walk_before_end >= 0) {
    int64_t held_end = starts.walk_bytes_at + static_cast<int64_t>(starts.walk_bytes.size());
    if (at < starts.walk_bytes_at || at + INDEX_ALP_LINE_BYTES > held_end) {
      int64_t want = std::min(WALK_CHUNK, starts.end - at);
      if (!block_read(index.alp, at, want, starts.walk_bytes)) starts.walk_bytes.clear();
      starts.walk_bytes_at = at;
      held_end = at + static_cast<int64_t>(starts.walk_bytes.size());
    }
    if (at + INDEX_ALP_LINE_BYTES <= held_end) {
      std::string_view line(starts.walk_bytes);
      line = line.substr(static_cast<size_t>(at - starts.walk_bytes_at), INDEX_ALP_LINE_BYTES);
      if (line.substr(INDEX_ALP_LINE_BYTES - 2) == "\r\n" &&
          index_parse_entry(line.substr(0, INDEX_ALP_LINE_BYTES - 2), entry) &&
          entry.offset == starts.walk_before_end && starts.walk_before_word < entry.word) {
        return at + INDEX_ALP_LINE_BYTES;
      }
    }
  }
  int64_t next = 0;
  index_entry_at(index, at, entry, next);
  return next;
}

// The entry at AT when it is a whole entry line whose word is WORD.
bool entry_is(index_set &index, int64_t at, const std::string &word, index_entry &entry) {
  if (at < 0 || at >= index.alp.size) return false;
  int64_t next = 0;
  index_entry_at(index, at, entry, next);
  return entry.word == word;
}

// Offset of DOCUMENT's document-start entry in .ALP, -1 when there is none.
int64_t doc_start_entry(index_set &index, doc_starts &starts, uint32_t document) {
  find_doc_starts(index, starts);
  if (starts.how == doc_starts::method::none) return -1;
  std::string word = index_doc_start_word(document);
  index_entry entry;
  int64_t next = 0;
  // Where the entry most likely is: on the line its number gives when every
  // line is a document start, else, for documents asked for in order, a
  // few lines after the one found last.
  int64_t at = -1;
  if (starts.how == doc_starts::method::by_line) {
    int64_t guess = starts.first +
                    (static_cast<int64_t>(document) - starts.first_number) * INDEX_ALP_LINE_BYTES;
    if (guess >= starts.first && guess < starts.end) {
      index_entry_at(index, guess, entry, next);
      if (entry.word == word) at = guess;
    }
  } else if (starts.after_found >= starts.first) {
    constexpr int NEAR_LINES = 8;
    int64_t line = starts.after_found;
    for (int k = 0; k < NEAR_LINES && line < starts.end && at < 0; k++) {
      index_entry_at(index, line, entry, next);
      if (entry.word == word) at = line;
      if (entry.word >= word) break;
      line = next;
    }
  }
  if (at < 0) {
    at = index_find(index, word, starts.first);
    if (at >= starts.end || !entry_is(index, at, word, entry)) return -1;
    index_entry_at(index, at, entry, next);
  }
  if (doc_start_of(index, entry) < 0) return -1;
  starts.after_found = next;
  return at;
}

// The position DOCUMENT's document-start entry holds for it, -1 when none.
int64_t doc_start_position(index_set &index, doc_starts &starts, uint32_t document) {
  int64_t at = doc_start_entry(index, starts, document);
  if (at < 0) return -1;
  index_entry entry;
  int64_t next = 0;
  index_entry_at(index, at, entry, next);
  // A text word of the same shape merges into the entry: take the posting
  // of the document the entry names.
  for (uint32_t posting : index_postings(index, entry)) {
    if (index_posting_document(posting) == (document & INDEX_LOW_16_BITS)) return index_posting_position(posting);
  }
  return -1;
}

int64_t title_record(index_set &index, doc_starts &starts, uint32_t document) {
  find_doc_starts(index, starts);
  std::string word = index_doc_start_word(document);
  index_entry entry;
  switch (starts.how) {
    case doc_starts::method::unknown:
    case doc_starts::method::none:
      return -1;
    case doc_starts::method::by_number:
      if (document < 1 || document > starts.last_document) return -1;
      return static_cast<int64_t>(document) - 1;
    case doc_starts::method::by_line: {
      // Every line is a document start, so when no document before this one
      // lacks a record its entry lies where its number says; one read
      // confirms it.
      int64_t before = static_cast<int64_t>(document) - starts.first_number;
      int64_t guess = starts.first + before * INDEX_ALP_LINE_BYTES;
      if (before >= 0 && guess < starts.end && entry_is(index, guess, word, entry)) {
        return (guess - starts.first) / INDEX_ALP_LINE_BYTES;
      }
      int64_t at = index_find(index, word, starts.first);
      if (at >= starts.end || !entry_is(index, at, word, entry)) return -1;
      return (at - starts.first) / INDEX_ALP_LINE_BYTES;
    }
    case doc_starts::method::by_walk:
      break;
  }
  if (static_cast<int64_t>(document) <= starts.walk_number) {  // asked out of order: again
    starts.walk_at = starts.first;
    starts.walk_starts = 0;
    starts.walk_before_end = -1;
  }
  starts.walk_number = document;
  while (starts.walk_at < starts.end) {
    int64_t next = walk_entry(index, starts, entry);
    if (entry.word >= word) {
      if (entry.word == word && doc_start_of(index, entry) >= 0) return starts.walk_starts;
      return -1;
    }
    if (doc_start_of(index, entry) >= 0) starts.walk_starts++;
    starts.walk_at = next;
    starts.walk_before_end = entry.offset + entry.count * INDEX_POSTING_BYTES;
    starts.walk_before_word = entry.word;
  }
  return -1;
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

// Walks the table's records by their leading numbers (the first document
// of each file), for numbers asked for in ascending order: a number at or
// just past the last one asked costs a line or two, a far one a search.
class file_start_walk {
 public:
  explicit file_start_walk(index_set &index) : index_(index) { read(0); }

  // The table holds a file whose first document is NUMBER.
  bool starts(int64_t number) {
    for (int step = 0; !at_end() && first_ < number; step++) {
      if (step == NEAR_STEPS) {
        seek(number);
        break;
      }
      int64_t before = first_;
      read(line_.next);
      if (!at_end() && first_ <= before) damaged();
    }
    return !at_end() && first_ == number;
  }

 private:
  static constexpr int NEAR_STEPS = 4;  // lines read one by one before a search

  bool at_end() const { return at_ >= index_.tbl.size; }

  static int64_t first_of(std::string_view line, bool &damaged) {
    int64_t first = 0;
    size_t i = 0;
    for (; i < line.size() && line[i] >= '0' && line[i] <= '9' && first <= INT32_MAX; i++) {
      first = first * 10 + (line[i] - '0');
    }
    if (i == 0) damaged = true;
    return first;
  }
  [[noreturn]] void damaged() const {
    throw index_error(index_.tbl.name +
                      ": damaged table file: a line cannot be read as a file record, or the "
                      "first document numbers do not rise");
  }
  // The record that starts at OFFSET becomes the current one.
  void read(int64_t offset) {
    at_ = offset;
    if (at_end()) return;
    bool bad = false;
    if (!block_line_at(index_.tbl, at_, line_, INDEX_TABLE_LINE_MAX)) damaged();
    first_ = first_of(line_.text, bad);
    if (bad) damaged();
  }
  // The first record from the current one on whose number is not below NUMBER.
  void seek(int64_t number) {
    block_compare compare = [number](std::string_view line, bool &bad) {
      return first_of(line, bad) < number ? -1 : 1;
    };
    block_bound bound;
    if (!block_lower_bound(index_.tbl, at_, compare, bound, INDEX_TABLE_LINE_MAX,
                           index_table_order)) {
      damaged();
    }
    read(bound.at);
  }

  index_set &index_;
  int64_t at_ = 0;    // offset of the current record; the size of the file past the last
  int64_t first_ = 0; // its first document
  block_line line_;
};

// Fills DOCUMENT's file and title; STARTS and TABLE carry what the last
// document's naming found. WORD names the entry of its first hit in the
// damage message ("" when not known).
void name_document(index_set &index, doc_starts &starts, table_cache &table,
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

// Numbers the hits of DOCUMENT whose position is held (lookup_hit::
// held_rank), counting the held postings of the same entry in the earlier
// documents of its file, which begins with document FILE_FIRST. Hits are
// sorted; POSTINGS holds every matched entry's postings, ascending.
void number_held_hits(const lookup_result &result,
                      const std::map<std::string, std::vector<uint32_t>> &postings,
                      int64_t file_first, lookup_document &document) {
  uint32_t rank = 0;
  uint32_t word = UINT32_MAX;
  for (lookup_hit &hit : document.hits) {
    if (hit.position != INDEX_POSITION_HELD) continue;
    if (hit.word != word) {
      word = hit.word;
      const std::vector<uint32_t> &list = postings.at(result.words[word]);
      auto from = std::lower_bound(list.begin(), list.end(),
                                   static_cast<uint32_t>(file_first) << INDEX_DOCUMENT_SHIFT);
      auto to = std::lower_bound(from, list.end(), document.number << INDEX_DOCUMENT_SHIFT);
      rank = static_cast<uint32_t>(std::count_if(from, to, [](uint32_t posting) {
        return index_posting_position(posting) == INDEX_POSITION_HELD;
      }));
    }
    hit.held_rank = rank++;
  }
}

}  // namespace

namespace {

// The bytes of a typed word, as word_cut_next reads them, and a blank
// after them: the word's end ends its last piece, as white space does.
struct typed_cursor {
  std::string_view bytes;
  size_t index = 0;
  int64_t position = 0;

  int take() {
    if (index > bytes.size()) return WORD_CUT_END;
    position = static_cast<int64_t>(index);
    int b = index < bytes.size() ? static_cast<unsigned char>(bytes[index]) : ' ';
    index++;
    return b;
  }
  void give_back() {
    if (index > 0) index--;
  }
};

}  // namespace

std::vector<lookup_query> lookup_cut(std::string_view word) {
  bool prefix = !word.empty() && word.back() == '*';
  if (prefix) word.remove_suffix(1);
  std::vector<lookup_query> pieces;
  // the word is read as wordcat reads a UTF-8 text
  std::string read = word_cut_utf8_text(word);
  typed_cursor cursor{read};
  char cut[WORD_CUT_MAX + 1];
  int64_t position = 0;
  int length = 0;
  auto any = [](const char *, int) { return true; };
  while (word_cut_next(cursor, nullptr, 0, cut, &position, &length, any)) {
    lookup_query piece;
    piece.key.assign(cut, static_cast<size_t>(length));
    pieces.push_back(std::move(piece));
  }
  if (prefix) {
    // The piece that runs to the end of the word is the prefix; "*" alone
    // or after a cut-off end is a prefix of its own.
    bool last_runs_to_end = !read.empty() && !pieces.empty() &&
                            (word_class_of(static_cast<unsigned char>(read.back())) & WORD_CLASS_WORD);
    if (!last_runs_to_end) pieces.push_back({});
    pieces.back().prefix = true;
  }
  return pieces;
}

lookup_query lookup_fold(std::string_view word) {
  std::vector<lookup_query> pieces = lookup_cut(word);
  return pieces.empty() ? lookup_query{} : pieces.front();
}

namespace {

// The entries from the one at or after KEY's place that KEY matches: the
// one equal to it, or every one starting with it for a PREFIX.
void entries_from(index_set &index, std::string_view key, bool prefix,
                  std::vector<index_entry> &entries) {
  int64_t at = index_find(index, key);
  while (at < index.alp.size) {
    index_entry entry;
    int64_t next = 0;
    index_entry_at(index, at, entry, next);
    bool match = prefix ? entry.word.compare(0, key.size(), key) == 0 : entry.word == key;
    if (!match) break;
    entries.push_back(std::move(entry));
    at = next;
  }
}

}  // namespace

std::vector<index_entry> lookup_entries(index_set &index, const lookup_query &query) {
  std::vector<index_entry> entries;
  if (!query.prefix) {
    entries_from(index, index_entry_of_word(query.key), false, entries);
    return entries;
  }
  // The word DOCSTRT is filed under its own entry, which sorts before every
  // letter: a prefix it begins with takes that entry first. ("" matches it
  // among all the others.)
  const std::string_view docstrt = INDEX_DOCSTRT_WORD;
  if (!query.key.empty() && docstrt.starts_with(query.key))
    entries_from(index, INDEX_DOCSTRT_ENTRY, false, entries);
  entries_from(index, query.key, true, entries);
  return entries;
}

std::vector<int64_t> lookup_document_sizes(index_set &index,
                                           const std::vector<uint32_t> &documents) {
  doc_starts range;
  file_start_walk files(index);
  std::vector<int64_t> sizes;
  sizes.reserve(documents.size());
  for (uint32_t document : documents) {
    int64_t size = -1;
    if (!files.starts(document + 1)) {
      int64_t begin = doc_start_position(index, range, document);
      int64_t end = begin >= 0 ? doc_start_position(index, range, document + 1) : -1;
      if (end > begin) size = end - begin;
    }
    sizes.push_back(size);
  }
  return sizes;
}

int64_t lookup_document_start(index_set &index, uint32_t document) {
  doc_starts range;
  return doc_start_position(index, range, document);
}

std::vector<lookup_start> lookup_document_starts(index_set &index,
                                                 const std::vector<uint32_t> &documents) {
  doc_starts range;
  table_cache table;
  std::string path;
  std::vector<lookup_start> starts;
  starts.reserve(documents.size());
  for (uint32_t document : documents) {
    lookup_start start;
    start.position = doc_start_position(index, range, document);
    start.first_of_file = file_of(index, table, document, path) &&
                          table.place.record.first_document == static_cast<int64_t>(document);
    starts.push_back(start);
  }
  return starts;
}

std::string lookup_separator_marker(index_set &index) {
  const std::string prefix = INDEX_SEPARATOR_PREFIX;
  for (int64_t at = index_find(index, prefix); at < index.alp.size;) {
    index_entry entry;
    int64_t next = 0;
    index_entry_at(index, at, entry, next);
    if (entry.word.compare(0, prefix.size(), prefix) != 0) break;
    // A text word of the same shape holds postings of its own; the
    // separator entry's first posting is the first line of the build.
    if (entry.word.size() > prefix.size() && entry.count > 0) {
      index_entry first = entry;
      first.count = 1;
      if (index_postings(index, first).front() == INDEX_SEPARATOR_POSTING)
        return entry.word.substr(prefix.size());
    }
    at = next;
  }
  return "";
}

int64_t lookup_title_record(index_set &index, uint32_t document) {
  doc_starts starts;
  return title_record(index, starts, document);
}

namespace {

// The postings of ENTRY that stand for words of the texts: a
// document-start entry's own posting (the first of the document it names)
// and the separator entry's (document 1, position 0: the first line of the
// build) are the index's own, not words.
std::vector<uint32_t> word_postings(index_set &index, const index_entry &entry) {
  std::vector<uint32_t> list = index_postings(index, entry);
  int64_t number = index_doc_start_number(entry.word);
  if (number >= 0) {
    auto own = std::find_if(list.begin(), list.end(), [number](uint32_t posting) {
      return index_posting_document(posting) == static_cast<uint32_t>(number);
    });
    if (own != list.end()) list.erase(own);
  } else if (index_is_separator_word(entry.word)) {
    auto own = std::find(list.begin(), list.end(), INDEX_SEPARATOR_POSTING);
    if (own != list.end()) list.erase(own);
  }
  return list;
}

// The entries a look-up has matched: the postings of each distinct one,
// read once, and its place in the index.
struct matched_entries {
  std::map<std::string, std::vector<uint32_t>> postings;
  std::map<std::string, index_entry> entries;
};

// Entries read between two questions to a look-up's stop test.
constexpr size_t STOP_EVERY = 256;

// Throws lookup_stopped when STOP (if any) says so, every STOP_EVERY calls.
void ask_stop(const std::function<bool()> &stop, size_t &count) {
  if (stop && ++count % STOP_EVERY == 0 && stop()) throw lookup_stopped{};
}

// The documents holding QUERY's entries, ascending; their postings are read
// into MATCHED as they are first met.
std::vector<uint32_t> piece_documents(index_set &index, const lookup_query &query,
                                      matched_entries &matched,
                                      const std::function<bool()> &stop, size_t &asked) {
  std::vector<uint32_t> documents;
  for (const index_entry &entry : lookup_entries(index, query)) {
    ask_stop(stop, asked);
    auto found = matched.postings.find(entry.word);
    if (found == matched.postings.end()) {
      found = matched.postings.emplace(entry.word, word_postings(index, entry)).first;
      matched.entries.emplace(entry.word, entry);
    }
    // an entry's postings ascend: its documents come in runs
    for (uint32_t posting : found->second) {
      uint32_t document = index_posting_document(posting);
      if (documents.empty() || documents.back() != document) documents.push_back(document);
    }
  }
  std::sort(documents.begin(), documents.end());
  documents.erase(std::unique(documents.begin(), documents.end()), documents.end());
  return documents;
}

// The documents that hold every piece of TERM; a piece no document holds
// is noted in UNHELD as typed.
std::vector<uint32_t> term_documents_of(index_set &index, const lookup_term &term,
                                        matched_entries &matched,
                                        std::vector<std::string> &unheld,
                                        const std::function<bool()> &stop, size_t &asked) {
  std::vector<uint32_t> held;
  for (size_t p = 0; p < term.size(); p++) {
    std::vector<uint32_t> documents = piece_documents(index, term[p], matched, stop, asked);
    if (documents.empty()) unheld.push_back(term[p].key + (term[p].prefix ? "*" : ""));
    if (p == 0) {
      held = std::move(documents);
      continue;
    }
    std::vector<uint32_t> both;
    std::set_intersection(held.begin(), held.end(), documents.begin(), documents.end(),
                          std::back_inserter(both));
    held = std::move(both);
  }
  return held;
}

// The documents of the terms, combined as MODE says.
std::vector<uint32_t> combine_terms(const std::vector<std::vector<uint32_t>> &term_documents,
                                    lookup_mode mode) {
  std::vector<uint32_t> selected;
  for (size_t q = 0; q < term_documents.size(); q++) {
    if (q == 0) {
      selected = term_documents[0];
      continue;
    }
    std::vector<uint32_t> combined;
    const std::vector<uint32_t> &other = term_documents[q];
    if (mode == lookup_mode::all) {
      std::set_intersection(selected.begin(), selected.end(), other.begin(), other.end(),
                            std::back_inserter(combined));
    } else {
      std::set_union(selected.begin(), selected.end(), other.begin(), other.end(),
                     std::back_inserter(combined));
    }
    selected = std::move(combined);
  }
  return selected;
}

// The matched entries into RESULT (words, entries, the documents holding
// each) and their postings in the SELECTED documents as hits, each
// document's in ascending order.
void gather_hits(const matched_entries &matched, const std::vector<uint32_t> &selected,
                 lookup_result &result, const std::function<bool()> &stop, size_t &asked) {
  uint32_t word_number = 0;
  for (const auto &[word, list] : matched.postings) {
    ask_stop(stop, asked);
    if (list.empty()) continue;  // only the index's own posting
    result.words.push_back(word);
    result.entries.push_back(matched.entries.at(word));
    uint32_t holding = 0;  // postings ascend, so each document's come together
    for (size_t p = 0; p < list.size(); p++) {
      if (p == 0 || index_posting_document(list[p]) != index_posting_document(list[p - 1])) holding++;
    }
    result.word_documents.push_back(holding);
    for (uint32_t posting : list) {
      uint32_t document = index_posting_document(posting);
      auto at = std::lower_bound(selected.begin(), selected.end(), document);
      if (at == selected.end() || *at != document) continue;
      result.documents[at - selected.begin()].hits.push_back(
          {index_posting_position(posting), word_number});
    }
    word_number++;
  }
  for (lookup_document &document : result.documents) {
    std::sort(document.hits.begin(), document.hits.end());
  }
}

}  // namespace

lookup_result lookup_run(index_set &index, const std::vector<lookup_query> &queries,
                         lookup_mode mode, lookup_naming naming) {
  std::vector<lookup_term> terms;
  for (const lookup_query &query : queries) terms.push_back({query});
  return lookup_run_terms(index, terms, mode, naming);
}

lookup_result lookup_run_terms(index_set &index, const std::vector<lookup_term> &terms,
                               lookup_mode mode, lookup_naming naming,
                               const std::function<bool()> &stop) {
  matched_entries matched;
  std::vector<std::vector<uint32_t>> term_documents;
  std::vector<std::string> unheld;
  size_t asked = 0;
  for (const lookup_term &term : terms)
    term_documents.push_back(term_documents_of(index, term, matched, unheld, stop, asked));
  std::vector<uint32_t> selected = combine_terms(term_documents, mode);

  lookup_result result;
  result.unheld = std::move(unheld);
  result.documents.resize(selected.size());
  for (size_t d = 0; d < selected.size(); d++) result.documents[d].number = selected[d];
  gather_hits(matched, selected, result, stop, asked);
  if (naming == lookup_naming::none) return result;
  doc_starts starts;
  table_cache table;
  for (lookup_document &document : result.documents) {
    ask_stop(stop, asked);
    name_document(index, starts, table, document, result.words[document.hits.front().word]);
    if (document.in_table) {
      number_held_hits(result, matched.postings, table.place.record.first_document, document);
    }
  }
  return result;
}

std::vector<lookup_hit> lookup_document_hits(index_set &index,
                                             const std::vector<index_entry> &entries,
                                             uint32_t document) {
  std::vector<lookup_hit> hits;
  uint32_t wanted = document & INDEX_LOW_16_BITS;
  std::string raw;
  // Per entry, the held postings of the earlier documents of the file
  // (for held_rank, as lookup_run numbers them); found only when needed.
  std::vector<uint32_t> held_before(entries.size(), 0);
  int64_t file_first = -1;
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
      return index_get_posting(reinterpret_cast<const unsigned char *>(raw.data()));
    };
    // Postings ascend: the first of the document is found by halving.
    int64_t low = 0, high = entry.count;
    while (low < high) {
      int64_t middle = low + (high - low) / 2;
      if (index_posting_document(posting_at(middle)) < wanted) {
        low = middle + 1;
      } else {
        high = middle;
      }
    }
    // The index's own posting of a document-start or separator entry is
    // no hit (see word_postings).
    bool own_pending = index_doc_start_number(entry.word) == static_cast<int64_t>(wanted) ||
                       (index_is_separator_word(entry.word) && wanted == index_posting_document(INDEX_SEPARATOR_POSTING));
    bool held = false;
    for (int64_t i = low; i < entry.count; i++) {
      uint32_t posting = posting_at(i);
      if (index_posting_document(posting) != wanted) break;
      if (own_pending && (index_doc_start_number(entry.word) >= 0 || posting == INDEX_SEPARATOR_POSTING)) {
        own_pending = false;
        continue;
      }
      hits.push_back({index_posting_position(posting), static_cast<uint32_t>(w)});
      held = held || index_posting_position(posting) == INDEX_POSITION_HELD;
    }
    if (!held) continue;
    if (file_first < 0) {
      table_cache table;
      std::string path;
      file_first = file_of(index, table, document, path) ? table.place.record.first_document
                                                         : static_cast<int64_t>(wanted);
    }
    for (int64_t i = low - 1; i >= 0; i--) {
      uint32_t posting = posting_at(i);
      if (index_posting_document(posting) < static_cast<uint64_t>(file_first)) break;
      if (index_posting_position(posting) == INDEX_POSITION_HELD) held_before[w]++;
    }
  }
  std::stable_sort(hits.begin(), hits.end());
  for (lookup_hit &hit : hits) {
    if (hit.position == INDEX_POSITION_HELD) hit.held_rank = held_before[hit.word]++;
  }
  return hits;
}

void lookup_name(index_set &index, lookup_document &document) {
  doc_starts starts;
  table_cache table;
  name_document(index, starts, table, document, "");
}
