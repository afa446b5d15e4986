// Word folding, entry search, posting decoding, document selection and the
// document's file and title.
#include "finder/lookup.h"

#include "finder/doc_files.h"
#include "finder/postings.h"
#include "format/word_cut.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <map>

namespace {

// Fills DOCUMENT's file and title; STARTS and FILES carry what the last
// document's naming found. WORD names the entry of its first hit in the
// damage message ("" when not known).
void name_document(index_set &index, doc_starts &starts, doc_files &files,
                   lookup_document &document, const std::string &word) {
  document.in_table = files.file_of(document.number, document.path);
  int64_t title = starts.title_record(document.number);
  document.has_title = title >= 0;
  document.title.clear();
  if (title >= 0) {
    std::string record;
    index_title_record(index, title, record);
    document.title = index_title_text(record);
  } else if (files.beyond_last_file(document.number)) {
    throw index_error(index.bin.name + ": damaged binary index: a posting" +
                      (word.empty() ? "" : " of " + word) + " names document " +
                      std::to_string(document.number) + ", beyond the last file of " +
                      index.tbl.name);
  }
}

// Numbers the held hits of HITS (lookup_hit::held_rank; HITS sorted, so an
// entry's held hits come together): the first of entry W's takes
// BEFORE(W), the held postings of W in the earlier documents of the file
// (postings_held_before), and each next one the number after. A hit the
// look-up placed in its text (a phrase's) is no posting and keeps its own.
template <class Before>
void number_held_hits(std::vector<lookup_hit> &hits, Before &&before) {
  uint32_t rank = 0;
  uint32_t word = UINT32_MAX;
  for (lookup_hit &hit : hits) {
    if (hit.position != INDEX_POSITION_HELD || hit.offset >= 0) continue;
    if (hit.word != word) {
      word = hit.word;
      rank = before(word);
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

namespace {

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
      found = matched.postings.emplace(entry.word, postings_words(index, entry)).first;
      matched.entries.emplace(entry.word, entry);
    }
    // an entry's postings ascend: its documents come in runs
    for (uint32_t posting : found->second) {
      uint32_t document = index_posting_document(posting);
      if (documents.empty() || documents.back() != document) documents.push_back(document);
    }
  }
  // (one entry's come ascending already)
  if (!std::is_sorted(documents.begin(), documents.end())) std::sort(documents.begin(), documents.end());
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
// document's in ascending order. The hits are first counted and laid out
// per document as 8-byte keys (position, then entry), sorted there, and
// each document's list is made once at its size: no list grows hit by hit,
// and the sort moves keys, not whole hits.
void gather_hits(const matched_entries &matched, const std::vector<uint32_t> &selected,
                 lookup_result &result, const std::function<bool()> &stop, size_t &asked) {
  // A run of one document's postings of one entry that a selected
  // document holds: postings [FROM, TO) of LIST, to document DOCUMENT.
  struct run {
    const std::vector<uint32_t> *list;
    size_t from, to;
    size_t document;
    uint32_t word;
  };
  std::vector<run> runs;
  std::vector<size_t> start(selected.size() + 1, 0);  // hits per document, then where each begins
  uint32_t word_number = 0;
  bool in_order = true;  // every entry's postings ascend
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
    // Both ascend (the postings unless damaged): each run of one document's
    // postings is met with a cursor over the selected documents.
    bool ascending = std::is_sorted(list.begin(), list.end());
    in_order = in_order && ascending;
    auto at = selected.begin();
    for (size_t p = 0; p < list.size();) {
      uint32_t document = index_posting_document(list[p]);
      size_t end = p + 1;
      while (end < list.size() && index_posting_document(list[end]) == document) end++;
      at = std::lower_bound(ascending ? at : selected.begin(), selected.end(), document);
      if (at != selected.end() && *at == document) {
        auto d = static_cast<size_t>(at - selected.begin());
        runs.push_back({&list, p, end, d, word_number});
        start[d + 1] += end - p;
      }
      p = end;
    }
    word_number++;
  }
  for (size_t d = 0; d < selected.size(); d++) start[d + 1] += start[d];
  // Each document's keys in the order of the entries, every entry's in the
  // order of its postings.
  std::vector<uint64_t> keys(start.back());
  {
    std::vector<size_t> filled(start.begin(), start.end() - 1);
    for (const run &r : runs) {
      for (size_t p = r.from; p < r.to; p++) {
        uint64_t position = index_posting_position((*r.list)[p]);
        keys[filled[r.document]++] = position << 32 | r.word;
      }
    }
  }
  // One entry's postings of a document ascend by position already.
  bool sort = !(word_number < 2 && in_order);
  for (size_t d = 0; d < selected.size(); d++) {
    auto first = keys.begin() + static_cast<ptrdiff_t>(start[d]);
    auto last = keys.begin() + static_cast<ptrdiff_t>(start[d + 1]);
    if (sort) std::sort(first, last);
    std::vector<lookup_hit> &hits = result.documents[d].hits;
    hits.reserve(static_cast<size_t>(last - first));
    for (; first != last; ++first) {
      hits.push_back({static_cast<uint32_t>(*first >> 32), static_cast<uint32_t>(*first)});
    }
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
                               const std::function<bool()> &stop,
                               const std::vector<uint32_t> *within) {
  matched_entries matched;
  std::vector<std::vector<uint32_t>> term_documents;
  std::vector<std::string> unheld;
  size_t asked = 0;
  for (const lookup_term &term : terms)
    term_documents.push_back(term_documents_of(index, term, matched, unheld, stop, asked));
  std::vector<uint32_t> selected = combine_terms(term_documents, mode);
  if (within != nullptr) {
    std::vector<uint32_t> kept;
    std::set_intersection(selected.begin(), selected.end(), within->begin(), within->end(),
                          std::back_inserter(kept));
    selected = std::move(kept);
  }

  lookup_result result;
  result.unheld = std::move(unheld);
  result.documents.resize(selected.size());
  for (size_t d = 0; d < selected.size(); d++) result.documents[d].number = selected[d];
  gather_hits(matched, selected, result, stop, asked);
  if (naming == lookup_naming::none) return result;
  doc_starts starts(index);
  doc_files files(index);
  for (lookup_document &document : result.documents) {
    ask_stop(stop, asked);
    name_document(index, starts, files, document, result.words[document.hits.front().word]);
    if (!document.in_table) continue;
    auto file_first = static_cast<uint32_t>(files.place().record.first_document);
    number_held_hits(document.hits, [&](uint32_t word) {
      postings_in_memory list{matched.postings.at(result.words[word])};
      return postings_held_before(list, file_first, document.number);
    });
  }
  return result;
}

std::vector<lookup_hit> lookup_document_hits(index_set &index,
                                             const std::vector<index_entry> &entries,
                                             uint32_t document) {
  std::vector<lookup_hit> hits;
  uint32_t wanted = document & INDEX_LOW_16_BITS;
  // Per entry, the held postings of the earlier documents of the file
  // (for held_rank, as lookup_run numbers them); found only when needed.
  std::vector<uint32_t> held_before(entries.size(), 0);
  int64_t file_first = -1;
  for (size_t w = 0; w < entries.size(); w++) {
    postings_reader list(index, entries[w]);
    int64_t count = list.size();
    int64_t first = postings_first_of(list, wanted);
    bool held = false;
    for (int64_t i = first; i < count; i++) {
      uint32_t posting = list.at(i);
      if (index_posting_document(posting) != wanted) break;
      hits.push_back({index_posting_position(posting), static_cast<uint32_t>(w)});
      held = held || index_posting_position(posting) == INDEX_POSITION_HELD;
    }
    if (!held) continue;
    if (file_first < 0) {
      doc_files files(index);
      std::string path;
      file_first = files.file_of(document, path) ? files.place().record.first_document
                                                 : static_cast<int64_t>(wanted);
    }
    held_before[w] = postings_held_before(list, static_cast<uint32_t>(file_first), wanted);
  }
  std::stable_sort(hits.begin(), hits.end());
  number_held_hits(hits, [&](uint32_t word) { return held_before[word]; });
  return hits;
}

void lookup_name(index_set &index, lookup_document &document) {
  doc_starts starts(index);
  doc_files files(index);
  name_document(index, starts, files, document, "");
}

void lookup_namer::name(std::vector<lookup_document> &documents, size_t from, size_t to) {
  for (size_t d = from; d < to; d++) {
    lookup_document &document = documents[d];
    name_document(index_, walk_.starts(), walk_.files(), document,
                  document.hits.empty() ? std::string() : words_[document.hits.front().word]);
    if (entries_ == nullptr || !document.in_table) continue;
    auto file_first = static_cast<uint32_t>(walk_.files().place().record.first_document);
    number_held_hits(document.hits, [&](uint32_t word) {
      postings_reader list(index_, (*entries_)[word]);
      return postings_held_before(list, file_first, document.number);
    });
  }
}
