// A query tree made ready for the look-up (query_eval.h, phrase_settle.h),
// and where its phrases and NEAR pairs stand in a text: each phrase matched word by word
// as the scanner cuts a stretch of the text, the pairs formed from their
// places, the stretches' reach from the words' lengths.
//
// No process-wide state.
#pragma once

#include "finder/lookup.h"
#include "finder/query_parse.h"

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

// Bytes of blanks and marks between two words of a phrase (or of a NEAR
// pair's words) that the postings are taken to allow; a text with more
// between them is not read for it.
constexpr int64_t QUERY_GAP_MAX = 64;

namespace query_text {

// A node of the tree made ready for the look-up.
struct plan {
  query_kind kind = query_kind::word;
  std::string typed;                  // as typed, for notes
  lookup_term pieces;                 // word: the indexed pieces, all to be held
  std::vector<lookup_query> tokens;   // phrase: every piece, in order
  std::vector<bool> indexed;          // ... and whether the index may hold it
  std::vector<plan> children;
  int distance = 0;                   // near
};

// Where a phrase or a NEAR pair stands in a text.
struct occurrence {
  int64_t first = 0, last = 0;   // its first and last word, counted from the text's start
  int64_t start = 0, end = 0;    // its bytes
  int64_t lead_position = 0;     // the scanner's position of its first indexed word
  std::string lead_word;         // ... and that word
};

// Matches a phrase word by word as the text is cut.
struct phrase_match {
  const plan *p = nullptr;
  std::vector<occurrence> *found = nullptr;
  struct seen { std::string word; int64_t position, start, count; };
  std::vector<seen> ring;  // the last words, as many as the phrase has
  size_t next = 0, held = 0;

  void reset() { held = next = 0; }
  void feed(const std::string &word, int64_t position, int64_t start, int64_t count) {
    size_t m = p->tokens.size();
    if (ring.size() < m) ring.resize(m);
    ring[next] = {word, position, start, count};
    next = (next + 1) % m;
    if (held < m) held++;
    if (held < m) return;
    occurrence o;
    bool lead = false;
    for (size_t i = 0; i < m; i++) {
      const seen &s = ring[(next + i) % m];
      const lookup_query &t = p->tokens[i];
      if (t.prefix ? s.word.compare(0, t.key.size(), t.key) != 0 : s.word != t.key) return;
      if (i == 0) {
        o.first = s.count;
        o.start = s.start;
      }
      if (!lead && p->indexed[i]) {
        o.lead_position = s.position;
        o.lead_word = s.word;
        lead = true;
      }
      o.last = s.count;
      o.end = s.start + static_cast<int64_t>(s.word.size());
    }
    found->push_back(std::move(o));
  }
};

// A stretch of a text P may stand in: from FROM to TO, around CORE, the
// place of its first indexed word that a posting names.
struct window {
  int64_t from, core, to;
};

// Bytes at most from the start of one word to the start of a later one in
// phrase P (tokens FROM up to TO): the words between at two bytes a letter
// with QUERY_GAP_MAX after each, and a unit either way.
int64_t reach(const plan &p, size_t from, size_t to);

// The phrases of P (P itself, or a NEAR pair's, all the way down).
void leaves(const plan &p, std::vector<const plan *> &out);

// The occurrences of P in one document from those of its leaves (LEAF).
std::vector<occurrence> combine(const plan &p,
                                const std::map<const plan *, std::vector<occurrence>> &leaf);

// The tokens of P and of all it joins.
size_t tokens_in(const plan &p);

// Words an occurrence of P spans at most, from its first to its last.
size_t span_of(const plan &p);

// VISIT(piece) for each indexed piece of P (a word's pieces, a phrase's
// indexed tokens) and of all it joins, in order.
template <class Visit>
void for_tokens(const plan &p, Visit &&visit) {
  if (p.kind == query_kind::word) {
    for (const lookup_query &q : p.pieces) visit(q);
  }
  for (size_t i = 0; i < p.tokens.size(); i++) {
    if (p.indexed[i]) visit(p.tokens[i]);
  }
  for (const plan &c : p.children) for_tokens(c, visit);
}

// The word of P whose postings place its windows: the first indexed one,
// its index in FIRST; nullptr when P has none.
const lookup_query *anchor_of(const plan &p, size_t &first);

// The occurrences of P's leaves in the WINDOWS of one document's TEXT into
// LEAF, cut with SEPARATOR (the index's marker, a separator when NOISE
// would index it as a word); a window's words are counted apart from the
// others' (a NEAR pair lies in one window).
void read_windows(std::FILE *text, const std::vector<window> &windows, const plan &p,
                  const lookup_query &anchor, const std::string &separator,
                  const std::vector<std::string> &noise,
                  std::map<const plan *, std::vector<occurrence>> &leaf);

}  // namespace query_text
