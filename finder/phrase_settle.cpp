// Phrases and NEAR pairs: their candidates from the postings, each
// candidate's text read where they may stand, and what was settled kept.
#include "finder/phrase_settle.h"

#include "finder/doc_files.h"
#include "finder/query_words.h"
#include "finder/text_hits.h"
#include "finder/text_skim.h"
#include "format/word_cut.h"

#include <algorithm>
#include <iterator>
#include <sys/stat.h>

query_memo::phrase &query_memo::book::of(const std::string &signature) {
  auto found = phrases.find(signature);
  if (found != phrases.end()) return found->second;
  if (order.size() >= MAX_PHRASES) {
    phrases.erase(order.front());
    order.erase(order.begin());
  }
  order.push_back(signature);
  return phrases[signature];
}

query_memo::book &query_memo::book_of(const index_set &index, const std::string &reading) {
  std::lock_guard<std::mutex> hold(lock_);
  std::unique_ptr<book> &kept = books_[{&index, reading}];
  if (kept == nullptr) kept = std::make_unique<book>();
  return *kept;
}

namespace query_text {

namespace {

using documents = std::vector<uint32_t>;

void ask_stop(const settle_reading &reading) {
  if (reading.stop && reading.stop()) throw lookup_stopped{};
}

// Some posting of A lies at most REACH bytes before some posting of B, or
// one of them is held.
bool close(const std::vector<uint32_t> &a, const std::vector<uint32_t> &b, int64_t reach) {
  if ((!a.empty() && a.back() == INDEX_POSITION_HELD) || (!b.empty() && b.back() == INDEX_POSITION_HELD))
    return true;
  size_t j = 0;
  for (uint32_t pa : a) {
    while (j < b.size() && b[j] < pa) j++;
    if (j < b.size() && static_cast<int64_t>(b[j]) <= static_cast<int64_t>(pa) + reach) return true;
  }
  return false;
}

// The postings allow P to stand in DOCUMENT.
bool may_stand(const plan &p, phrase_postings &postings, uint32_t document) {
  if (p.kind == query_kind::phrase) {
    size_t before = SIZE_MAX;
    for (size_t i = 0; i < p.tokens.size(); i++) {
      if (!p.indexed[i]) continue;
      if (before != SIZE_MAX && !close(postings.positions(p.tokens[before], document),
                                       postings.positions(p.tokens[i], document), reach(p, before, i))) {
        return false;
      }
      before = i;
    }
    return true;
  }
  if (p.kind == query_kind::near) {
    return may_stand(p.children[0], postings, document) && may_stand(p.children[1], postings, document);
  }
  return true;
}

bool noise_word(const std::string &word, const std::vector<std::string> &noise) {
  return query_piece_rule_of({word, false}, noise) != query_piece_rule::indexed;
}

// DOCUMENT's text is to be read whole for P: the postings of its first
// indexed word cannot say where it stands (a held position: past 1 MiB).
bool read_whole_for(const plan &p, phrase_postings &postings, uint32_t document) {
  size_t first = 0;
  const lookup_query *anchor = anchor_of(p, first);
  if (anchor == nullptr) return true;
  const std::vector<uint32_t> &at = postings.positions(*anchor, document);
  return !at.empty() && at.back() == INDEX_POSITION_HELD;
}

// The stretches of DOCUMENT's text that P may stand in, by the postings
// of its first indexed word (one that read_whole_for does not read whole).
void windows_of(const plan &p, phrase_postings &postings, uint32_t document, std::vector<window> &out) {
  const plan *leaf = &p;
  while (leaf->kind == query_kind::near) leaf = &leaf->children.front();
  size_t first = 0;
  anchor_of(p, first);
  int64_t before = reach(*leaf, 0, first), after = reach(*leaf, first, leaf->tokens.size());
  if (p.kind == query_kind::near) {
    before = after = static_cast<int64_t>(static_cast<size_t>(p.distance) + tokens_in(p) + 1) *
                     (2 * WORD_CUT_MAX + QUERY_GAP_MAX);
  }
  // the other words whose postings must lie near the first one's
  struct partner {
    const std::vector<uint32_t> *positions;
    int64_t low, high;  // bytes before and after the first word's place
  };
  std::vector<partner> partners;
  if (p.kind == query_kind::phrase) {
    for (size_t j = 0; j < p.tokens.size(); j++) {
      if (j == first || !p.indexed[j]) continue;
      const std::vector<uint32_t> &at = postings.positions(p.tokens[j], document);
      if (j < first) partners.push_back({&at, -reach(p, j, first), 0});
      if (j > first) partners.push_back({&at, 0, reach(p, first, j)});
    }
  } else {
    size_t other = 0;
    const lookup_query *q = anchor_of(p.children[1], other);
    if (q != nullptr) partners.push_back({&postings.positions(*q, document), -before, after});
  }
  auto near_enough = [&](int64_t at) {
    for (const partner &w : partners) {
      if (!w.positions->empty() && w.positions->back() == INDEX_POSITION_HELD) continue;
      auto in = std::lower_bound(w.positions->begin(), w.positions->end(),
                                 static_cast<uint32_t>(std::max<int64_t>(0, at + w.low)));
      if (in == w.positions->end() || static_cast<int64_t>(*in) > at + w.high) return false;
    }
    return true;
  };
  for (uint32_t at : postings.positions(leaf->tokens[first], document)) {
    if (!near_enough(at)) continue;
    int64_t from = std::max<int64_t>(0, at - before), to = at + after;
    if (!out.empty() && from <= out.back().to) {
      out.back().to = to;
    } else {
      out.push_back({from, at, to});
    }
  }
}

// The occurrences of P's leaves in the documents HERE of one text file
// (whose first document is FIRST_DOCUMENT), cut whole from its start:
// its documents counted by the separators as wordcat counts them. Every
// occurrence begins with its first leaf's first word, so the words more
// than an occurrence's span past the last word that may begin one (or a
// separator) matter only up to the next place where one may stand: the
// reading passes over them (text_skim), and what comes after is counted
// apart from what came before.
void read_whole(std::FILE *text, int64_t first_document, const documents &here, const plan &p,
                const settle_reading &reading,
                std::map<uint32_t, std::map<const plan *, std::vector<occurrence>>> &per_document) {
  std::vector<const plan *> leaf_plans;
  leaves(p, leaf_plans);
  std::vector<phrase_match> matches;
  std::vector<std::string> keys;
  for (const plan *l : leaf_plans) {
    phrase_match m;
    m.p = l;
    matches.push_back(std::move(m));
    keys.push_back(l->tokens.front().key);
  }
  std::string marker = reading.marker.substr(0, WORD_CUT_MAX);
  const text_skim::places looked_for(reading.marker, keys);
  text_skim words(text, looked_for);
  const bool skim = text_skim::worth_it(keys);
  const size_t span = span_of(p);
  size_t since = span;  // words since the last one that may begin an occurrence, or a separator
  int64_t document = first_document;
  bool first_accepted = true;
  size_t target = 0;
  std::string word;
  int64_t position = 0, start = 0, count = 0;
  int64_t reached = 0;
  for (;;) {
    if (skim && !first_accepted && since >= span) {
      text_skim::passed passed = words.pass_over();
      if (passed == text_skim::passed::the_end) break;
      if (passed == text_skim::passed::some) {
        count += int64_t{1} << 32;
        for (phrase_match &m : matches) m.reset();
      }
    }
    if (!words.next(word, position, start)) break;
    if (words.reached() - reached >= (1 << 20)) {
      reached = words.reached();
      ask_stop(reading);
    }
    // (only a separator, and the file's first word, ask the rules)
    bool separator = !marker.empty() && word == marker;
    bool begins = separator || std::any_of(keys.begin(), keys.end(), [&](const std::string &k) {
                    return word.compare(0, k.size(), k) == 0;
                  });
    since = begins ? 0 : since + 1;
    bool accepted = (separator || first_accepted) && !noise_word(word, reading.noise);
    if (separator && accepted) {
      // a separator starts the next document (the file's first word
      // marks its first one) and is no word of it
      if (!first_accepted) document++;
      first_accepted = false;
      for (phrase_match &m : matches) m.reset();
      continue;
    }
    if (accepted) first_accepted = false;
    while (target < here.size() && here[target] < (document & INDEX_LOW_16_BITS)) target++;
    if (target == here.size()) break;
    if (here[target] != static_cast<uint32_t>(document & INDEX_LOW_16_BITS)) continue;
    auto &leaf = per_document[here[target]];
    for (phrase_match &m : matches) {
      m.found = &leaf[m.p];
      m.feed(word, position, start, count);
    }
    count++;
  }
}

// What a memo's entries are told apart by: the phrase's words in order
// (with whether the index may hold each), a pair's distance and sides.
std::string signature(const plan &p) {
  std::string s;
  if (p.kind == query_kind::near) {
    s.append("N").append(std::to_string(p.distance)).append("(");
    s.append(signature(p.children[0])).append(",").append(signature(p.children[1])).append(")");
    return s;
  }
  s = "P(";
  for (size_t i = 0; i < p.tokens.size(); i++) {
    s += p.tokens[i].key;
    s += p.tokens[i].prefix ? "*" : "";
    s += p.indexed[i] ? "+ " : "- ";
  }
  return s + ")";
}

std::string reading_key(const settle_reading &reading) {
  std::string key = reading.index_dir + '\n' + reading.marker + '\n';
  for (const std::string &w : reading.noise) key += w + ' ';
  return key;
}

query_memo::identity identity_of(const struct stat &st) {
  query_memo::identity id;
  id.device = static_cast<uint64_t>(st.st_dev);
  id.inode = static_cast<uint64_t>(st.st_ino);
  id.size = static_cast<int64_t>(st.st_size);
  id.modified_ns = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  return id;
}

}  // namespace

documents candidates(const plan &p, phrase_postings &postings, const documents *scope) {
  documents held;
  bool first = true;
  for_tokens(p, [&](const lookup_query &q) {
    const documents &d = postings.held(q);
    documents both;
    if (first) {
      both = d;
    } else {
      std::set_intersection(held.begin(), held.end(), d.begin(), d.end(), std::back_inserter(both));
    }
    held = std::move(both);
    first = false;
  });
  if (scope != nullptr) {
    documents both;
    std::set_intersection(held.begin(), held.end(), scope->begin(), scope->end(), std::back_inserter(both));
    held = std::move(both);
  }
  documents kept;
  for (uint32_t d : held) {
    if (may_stand(p, postings, d)) kept.push_back(d);
  }
  return kept;
}

documents settle(index_set &index, const plan &p, const documents &candidate, phrase_postings &postings,
                 const settle_reading &reading, std::map<uint32_t, std::vector<occurrence>> &settled,
                 std::vector<std::string> &unread) {
  documents found;
  query_memo::phrase *memo = nullptr;
  if (reading.memo != nullptr) memo = &reading.memo->book_of(index, reading_key(reading)).of(signature(p));
  auto keep = [&](uint32_t d, std::vector<occurrence> at) {
    if (at.empty()) return;
    found.push_back(d);
    settled[d] = std::move(at);
  };
  std::vector<const plan *> leaf_plans;
  leaves(p, leaf_plans);
  size_t i = 0;
  doc_files files(index);
  std::string listed;
  while (i < candidate.size()) {
    ask_stop(reading);
    if (!files.file_of(candidate[i], listed)) {
      i++;
      continue;
    }
    const index_table_place &place = files.place();
    // the candidates of this file
    size_t end = i;
    while (end < candidate.size() && static_cast<int64_t>(candidate[end]) < place.next_first) end++;
    if (end == i) end = i + 1;
    documents here(candidate.begin() + static_cast<long>(i), candidate.begin() + static_cast<long>(end));
    i = end;
    std::string path = text_path(reading.index_dir, place.record.path);
    // Where the postings say where to look, only there; else the whole
    // text from its start.
    bool whole = std::any_of(here.begin(), here.end(), [&](uint32_t d) { return read_whole_for(p, postings, d); });
    if (memo != nullptr) {
      // the documents settled before in this very file are not read again
      struct stat st;
      bool same_file = ::stat(path.c_str(), &st) == 0;
      query_memo::identity now = same_file ? identity_of(st) : query_memo::identity{};
      documents unsettled;
      for (uint32_t d : here) {
        auto before = memo->find({d, whole});
        if (same_file && before != memo->end() && before->second.file == now) {
          keep(d, before->second.found);
          continue;
        }
        unsettled.push_back(d);
      }
      if (unsettled.empty()) continue;
      here = std::move(unsettled);
    }
    std::vector<std::vector<window>> windows(here.size());
    if (!whole) {
      // a document where no place of the postings allows it holds nothing to read
      documents placed;
      std::vector<std::vector<window>> placed_windows;
      for (size_t k = 0; k < here.size(); k++) {
        windows_of(p, postings, here[k], windows[k]);
        if (windows[k].empty()) continue;
        placed.push_back(here[k]);
        placed_windows.push_back(std::move(windows[k]));
      }
      struct stat st;
      // (a file that cannot be read is opened all the same, to say why)
      if (placed.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) continue;
      if (!placed.empty()) {
        here = std::move(placed);
        windows = std::move(placed_windows);
      }
    }
    text_file text;
    std::string error;
    if (!text_open(path, text, error)) {
      unread.push_back(path + ": cannot read the text file: " + error);
      continue;
    }
    struct stat st;
    query_memo::identity read_as;
    if (memo != nullptr && fstat(fileno(text.stream), &st) == 0) read_as = identity_of(st);
    std::map<uint32_t, std::map<const plan *, std::vector<occurrence>>> per_document;
    for (uint32_t d : here) {
      for (const plan *l : leaf_plans) per_document[d][l];
    }
    if (whole) {
      read_whole(text.stream, place.record.first_document, here, p, reading, per_document);
    } else {
      size_t first = 0;
      const lookup_query &anchor = *anchor_of(p, first);
      for (size_t k = 0; k < here.size(); k++) {
        read_windows(text.stream, windows[k], p, anchor, reading.marker, reading.noise, per_document[here[k]]);
      }
    }
    text_close(text);
    for (auto &[d, leaf] : per_document) {
      std::vector<occurrence> at = combine(p, leaf);
      if (memo != nullptr && read_as.size >= 0) (*memo)[{d, whole}] = {read_as, at};
      keep(d, std::move(at));
    }
  }
  // (those kept from before come first within their file)
  std::sort(found.begin(), found.end());
  return found;
}

}  // namespace query_text
