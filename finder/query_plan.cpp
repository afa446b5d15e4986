// Phrases and NEAR pairs placed in the stretches of a text.
#include "finder/query_plan.h"

#include "finder/query_words.h"
#include "finder/text_hits.h"
#include "finder/text_skim.h"
#include "format/word_cut.h"

#include <algorithm>
#include <optional>
#include <set>
#include <utility>

namespace query_text {

namespace {

// The shortest window worth skimming (text_skim).
constexpr int64_t SKIM_LEAST = 512;

}  // namespace

// Bytes at most from the start of one word to the start of a later one
// in a phrase: the words between at two bytes a letter (a letter read
// from a UTF-8 character takes two bytes or more, most often two) with
// the gap after each, and a unit either way.
int64_t reach(const plan &p, size_t from, size_t to) {
  int64_t bytes = 2 * INDEX_POSITION_UNIT;
  for (size_t i = from; i < to; i++) {
    int64_t letters = p.tokens[i].prefix ? WORD_CUT_MAX : static_cast<int64_t>(p.tokens[i].key.size());
    bytes += 2 * letters + QUERY_GAP_MAX;
  }
  return bytes;
}


void leaves(const plan &p, std::vector<const plan *> &out) {
  if (p.kind == query_kind::phrase) out.push_back(&p);
  if (p.kind == query_kind::near) {
    for (const plan &c : p.children) leaves(c, out);
  }
}

// The occurrences of P from its leaves' (LEAF) in one document.
std::vector<occurrence> combine(const plan &p,
                                const std::map<const plan *, std::vector<occurrence>> &leaf) {
  if (p.kind == query_kind::phrase) return leaf.at(&p);
  std::vector<occurrence> a = combine(p.children[0], leaf), b = combine(p.children[1], leaf);
  std::vector<occurrence> out;
  std::set<std::pair<int64_t, int64_t>> spans;
  auto pair_up = [&](const std::vector<occurrence> &from, const std::vector<occurrence> &with) {
    // (WITH in the order of its first words: those that end more than the
    // distance before X are passed over)
    int64_t longest = 0;
    for (const occurrence &y : with) longest = std::max(longest, y.last - y.first);
    for (const occurrence &x : from) {
      const occurrence *best = nullptr;
      int64_t best_apart = 0;
      auto begin = std::lower_bound(with.begin(), with.end(), x.first - p.distance - longest,
                                    [](const occurrence &y, int64_t at) { return y.first < at; });
      for (auto y_at = begin; y_at != with.end(); ++y_at) {
        const occurrence &y = *y_at;
        if (y.first > x.last + p.distance) break;
        int64_t apart = y.first > x.last ? y.first - x.last : x.first > y.last ? x.first - y.last : 0;
        if (apart < 1 || apart > p.distance) continue;
        if (best == nullptr || apart < best_apart) {
          best = &y;
          best_apart = apart;
        }
      }
      if (best == nullptr) continue;
      const occurrence &early = x.first < best->first ? x : *best;
      occurrence o = early;
      o.first = std::min(x.first, best->first);
      o.last = std::max(x.last, best->last);
      o.start = std::min(x.start, best->start);
      o.end = std::max(x.end, best->end);
      if (spans.insert({o.first, o.last}).second) out.push_back(std::move(o));
    }
  };
  pair_up(a, b);
  pair_up(b, a);
  std::sort(out.begin(), out.end(),
            [](const occurrence &x, const occurrence &y) { return x.first < y.first; });
  return out;
}


size_t span_of(const plan &p) {
  if (p.kind == query_kind::near) {
    return span_of(p.children[0]) + span_of(p.children[1]) + static_cast<size_t>(p.distance);
  }
  return p.tokens.size();
}

size_t tokens_in(const plan &p) {
  size_t n = p.tokens.size();
  for (const plan &c : p.children) n += tokens_in(c);
  return n;
}

// The word of P whose postings place its windows: the first indexed one.
const lookup_query *anchor_of(const plan &p, size_t &first) {
  const plan *leaf = &p;
  while (leaf->kind == query_kind::near) leaf = &leaf->children.front();
  first = 0;
  while (first < leaf->tokens.size() && !leaf->indexed[first]) first++;
  return first < leaf->tokens.size() ? &leaf->tokens[first] : nullptr;
}


// The occurrences of P's leaves in the WINDOWS of DOCUMENT's TEXT into
// LEAF; a window's words are counted apart from the others' (a NEAR pair
// lies in one window).
void read_windows(std::FILE *text, const std::vector<window> &windows, const plan &p,
                  const lookup_query &anchor, const std::string &separator,
                  const std::vector<std::string> &noise,
                  std::map<const plan *, std::vector<occurrence>> &leaf) {
  std::vector<const plan *> leaf_plans;
  leaves(p, leaf_plans);
  const std::string marker = separator.substr(0, WORD_CUT_MAX);
  // the words that may begin an occurrence, and the window's own word: the
  // stretches more than an occurrence's span past them are passed over
  // (text_skim), as in a text read whole
  std::vector<std::string> keys{anchor.key};
  for (const plan *l : leaf_plans) keys.push_back(l->tokens.front().key);
  const bool skim = text_skim::worth_it(keys);
  std::optional<text_skim::places> looked_for;  // made for the first window worth skimming
  const size_t span = span_of(p);
  size_t longest = 0;
  for (const std::string &k : keys) longest = std::max(longest, k.size());
  int64_t base = 0;
  for (const window &w : windows) {
    base += int64_t{1} << 32;
    std::vector<phrase_match> matches;
    std::map<const plan *, size_t> kept;
    for (const plan *l : leaf_plans) {
      phrase_match m;
      m.p = l;
      m.found = &leaf[l];
      kept[l] = m.found->size();
      matches.push_back(std::move(m));
    }
    // the window and a word's length past it, then on in small blocks
    constexpr int64_t past = 2 * WORD_CUT_MAX + 64;
    // (a word that may begin an occurrence and starts in the window has a
    // place the skim looks for within its key's length)
    // (a short stretch is read on through: a new start would cost more)
    const bool skim_here = skim && w.to - w.from >= SKIM_LEAST;
    if (skim_here && !looked_for) looked_for.emplace(separator, keys);
    text_skim words(text, separator, skim_here ? &*looked_for : nullptr, w.from,
                    static_cast<size_t>(w.to - w.from + past), w.to + static_cast<int64_t>(longest) + 1);
    std::string word;
    int64_t position = 0, start = 0, count = base;
    bool core_seen = false;  // the word whose posting made the window
    size_t since = span;     // words since the last one that may begin an occurrence
    for (;;) {
      if (skim_here && since >= span) {
        text_skim::passed passed = words.pass_over();
        if (passed == text_skim::passed::the_end) break;
        if (passed == text_skim::passed::some) {
          count += int64_t{1} << 24;
          for (phrase_match &m : matches) m.reset();
        }
      }
      if (!words.next(word, position, start) || start > w.to) break;
      bool separator_word = !marker.empty() && word == marker;
      since = separator_word || std::any_of(keys.begin(), keys.end(), [&](const std::string &k) {
                return word.compare(0, k.size(), k) == 0;
              })
                  ? 0
                  : since + 1;
      if (separator_word &&
        query_piece_rule_of({word, false}, noise) == query_piece_rule::indexed) {
        // a separator: before the window's word, what came before it is
        // the document before; after it, the next document begins
        if (core_seen) break;
        for (phrase_match &m : matches) {
          m.reset();
          m.found->resize(kept[m.p]);
        }
        continue;
      }
      core_seen = core_seen || (position / INDEX_POSITION_UNIT * INDEX_POSITION_UNIT == w.core &&
                                (anchor.prefix ? word.compare(0, anchor.key.size(), anchor.key) == 0
                                               : word == anchor.key));
      for (phrase_match &m : matches) m.feed(word, position, start, count);
      count++;
    }
  }
}

}  // namespace query_text
