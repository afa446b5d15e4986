// Query trees answered over one index: documents by the postings, phrases
// and NEAR pairs settled by the texts, hits gathered for the documents kept.
#include "finder/query_eval.h"

#include "finder/doc_files.h"
#include "finder/query_plan.h"
#include "finder/query_words.h"
#include "finder/text_hits.h"
#include "format/word_cut.h"

#include <algorithm>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <unordered_map>

namespace {

using namespace query_text;
using documents = std::vector<uint32_t>;

documents intersected(const documents &a, const documents &b) {
  documents out;
  std::set_intersection(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(out));
  return out;
}

documents united(const documents &a, const documents &b) {
  documents out;
  std::set_union(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(out));
  return out;
}

documents without(const documents &a, const documents &b) {
  documents out;
  std::set_difference(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(out));
  return out;
}

// lookup_run_terms of TERMS in OR mode within SETTING's documents; for one
// document alone its entries' postings are searched for it instead of
// read whole (quarry's document view asks for one).
lookup_result look_up(index_set &index, const std::vector<lookup_term> &terms, lookup_naming naming,
                      const query_setting &setting) {
  if (setting.within == nullptr || setting.within->size() != 1 || naming != lookup_naming::none) {
    return lookup_run_terms(index, terms, lookup_mode::any, naming, setting.stop, setting.within);
  }
  lookup_result result;
  std::map<std::string, index_entry> entries;
  for (const lookup_term &term : terms) {
    for (const lookup_query &q : term) {
      for (index_entry &entry : lookup_entries(index, q)) entries.emplace(entry.word, std::move(entry));
    }
  }
  for (auto &[word, entry] : entries) {
    result.words.push_back(word);
    result.entries.push_back(entry);
    result.word_documents.push_back(0);
  }
  lookup_document document;
  document.number = setting.within->front();
  document.hits = lookup_document_hits(index, result.entries, document.number);
  if (!document.hits.empty()) result.documents.push_back(std::move(document));
  return result;
}

class evaluator {
 public:
  evaluator(index_set &index, const query_setting &setting, query_answer &answer)
      : index_(index), setting_(setting), answer_(answer) {}

  // The plan of NODE; false when nothing of it is left to look up.
  bool make(const query_node &node, plan &out, bool in_near) {
    out.kind = node.kind;
    out.distance = node.distance;
    switch (node.kind) {
      case query_kind::word:
        if (in_near) return make_tokens(node, {node.text}, out, true);
        out.typed = node.text;
        return make_word(node.text, out);
      case query_kind::phrase:
        out.typed = "\"" + node.text + "\"";
        return make_tokens(node, node.words, out, in_near);
      case query_kind::none: {
        plan child;
        if (!make(node.children.front(), child, false)) return false;
        out.children.push_back(std::move(child));
        return true;
      }
      case query_kind::near: {
        std::vector<plan> sides;
        for (const query_node &c : node.children) {
          plan child;
          if (make(c, child, true)) sides.push_back(std::move(child));
        }
        if (sides.size() < 2) {
          if (sides.empty()) return false;
          out = std::move(sides.front());
          return true;
        }
        out.children = std::move(sides);
        out.typed = out.children[0].typed + " NEAR/" + std::to_string(node.distance) + " " +
                    out.children[1].typed;
        return true;
      }
      case query_kind::all:
      case query_kind::any: {
        bool term = false;
        for (const query_node &c : node.children) {
          plan child;
          if (!make(c, child, false)) continue;
          term = term || child.kind != query_kind::none;
          out.children.push_back(std::move(child));
        }
        // NOTs alone take away from nothing: their words were left out
        if (!term) return false;
        if (out.children.size() == 1) {
          plan only = std::move(out.children.front());
          out = std::move(only);
        }
        return true;
      }
    }
    return false;
  }

  documents evaluate(const plan &p, const documents *scope, bool full) {
    switch (p.kind) {
      case query_kind::word: {
        documents held;
        for (size_t i = 0; i < p.pieces.size(); i++) {
          const documents &d = piece(p.pieces[i]).held;
          if (d.empty() && (setting_.within == nullptr || setting_.whole_within)) answer_.nothing.push_back(key_of(p.pieces[i]));
          held = i == 0 ? d : intersected(held, d);
        }
        return scope != nullptr ? intersected(held, *scope) : held;
      }
      case query_kind::any: {
        documents found;
        for (const plan &c : p.children) found = united(found, evaluate(c, scope, full));
        return found;
      }
      case query_kind::all: {
        std::vector<const plan *> order;
        for (const plan &c : p.children) order.push_back(&c);
        std::stable_sort(order.begin(), order.end(), [](const plan *a, const plan *b) {
          return rank(*a) < rank(*b);
        });
        documents kept;
        bool have = scope != nullptr;
        if (have) kept = *scope;
        for (const plan *c : order) {
          if (c->kind == query_kind::none) {
            // a NOT comes after a term (query_parse), so KEPT is known
            kept = without(kept, evaluate(c->children.front(), &kept, false));
          } else {
            kept = evaluate(*c, have ? &kept : nullptr, full && !have);
            have = true;
          }
        }
        return kept;
      }
      case query_kind::none:
        return {};  // only within an AND
      case query_kind::phrase:
      case query_kind::near: {
        documents found = settle(p, candidates(p, scope));
        if (found.empty() && scope == nullptr && full) answer_.nothing.push_back(p.typed);
        return found;
      }
    }
    return {};
  }

  // The positive pieces' look-ups, for the hits: those of plain words give
  // all their hits, those of phrases only where the phrase stands.
  void positives(const plan &p, std::vector<lookup_query> &plain, std::vector<lookup_query> &all,
                 std::vector<const plan *> &placed, std::vector<lookup_query> &bases) {
    switch (p.kind) {
      case query_kind::word:
        for (const lookup_query &q : p.pieces) {
          bases.push_back(q);
          for (const lookup_query &alt : alternatives_of(q)) {
            plain.push_back(alt);
            all.push_back(alt);
          }
        }
        return;
      case query_kind::none:
        return;
      case query_kind::phrase:
      case query_kind::near:
        placed.push_back(&p);
        for_tokens(p, [&](const lookup_query &q) {
          bases.push_back(q);
          for (const lookup_query &alt : alternatives_of(q)) all.push_back(alt);
        });
        return;
      case query_kind::all:
      case query_kind::any:
        for (const plan &c : p.children) positives(c, plain, all, placed, bases);
        return;
    }
  }

  // The look-ups of BASES taken from SHARED, one look-up of all their
  // alternatives (their postings read once for all of them).
  void take_from(const lookup_result &shared, const std::vector<lookup_query> &bases) {
    for (const lookup_query &q : bases) {
      std::string key = key_of(q);
      if (pieces_.count(key) != 0) continue;
      piece_look look;
      look.alternatives = alternatives_of(q);
      std::vector<bool> mine(shared.words.size(), false);
      for (const lookup_query &alt : look.alternatives) {
        for (const index_entry &entry : lookup_entries(index_, alt)) {
          auto w = std::lower_bound(shared.words.begin(), shared.words.end(), entry.word);
          if (w != shared.words.end() && *w == entry.word) mine[static_cast<size_t>(w - shared.words.begin())] = true;
        }
      }
      for (const lookup_document &d : shared.documents) {
        std::vector<uint32_t> at;
        for (const lookup_hit &h : d.hits) {
          if (mine[h.word]) at.push_back(h.position);
        }
        if (at.empty()) continue;
        look.held.push_back(d.number);
        look.positions[d.number] = std::move(at);
      }
      pieces_.emplace(key, std::move(look));
    }
  }

  const std::vector<occurrence> *occurrences_of(const plan *p, uint32_t document) const {
    auto found = settled_.find(p);
    if (found == settled_.end()) return nullptr;
    auto in = found->second.find(document);
    return in == found->second.end() ? nullptr : &in->second;
  }

  void ask_stop() const {
    if (setting_.stop && setting_.stop()) throw lookup_stopped{};
  }

 private:
  struct piece_look {
    std::vector<lookup_query> alternatives;  // the piece, and the dotted entries it is part of
    documents held;
    std::unordered_map<uint32_t, std::vector<uint32_t>> positions;  // per document, ascending
  };

  static int rank(const plan &p) {
    switch (p.kind) {
      case query_kind::word: return 0;
      case query_kind::all:
      case query_kind::any: return 1;
      case query_kind::phrase:
      case query_kind::near: return 2;
      case query_kind::none: return 3;
    }
    return 3;
  }

  static std::string key_of(const lookup_query &q) { return q.key + (q.prefix ? "*" : ""); }

  bool make_word(const std::string &text, plan &out) {
    std::vector<lookup_term> terms =
        query_terms({text}, setting_.noise, setting_.noise_path, answer_.notes);
    if (terms.empty()) return false;
    out.pieces = std::move(terms.front());
    return true;
  }

  // A phrase (or a word beside a NEAR): every piece of its words in order.
  bool make_tokens(const query_node &node, const std::vector<std::string> &words, plan &out,
                   bool in_near) {
    out.kind = query_kind::phrase;
    if (out.typed.empty()) out.typed = node.text;
    bool any_indexed = false;
    for (const std::string &w : words) {
      for (const lookup_query &q : lookup_cut(w)) {
        bool indexed = query_piece_rule_of(q, setting_.noise) == query_piece_rule::indexed;
        out.tokens.push_back(q);
        out.indexed.push_back(indexed);
        any_indexed = any_indexed || indexed;
      }
    }
    if (!any_indexed) {
      answer_.notes.push_back("'" + out.typed + "' is left out: it holds no word wordcat indexes");
      return false;
    }
    // One word alone is looked up as any word is (beside a NEAR, its place
    // in the text counts).
    if (out.tokens.size() == 1 && !in_near) {
      out.kind = query_kind::word;
      out.pieces = {out.tokens.front()};
      out.tokens.clear();
      out.indexed.clear();
    }
    return true;
  }

  template <class Visit>
  static void for_tokens(const plan &p, Visit &&visit) {
    if (p.kind == query_kind::word) {
      for (const lookup_query &q : p.pieces) visit(q);
    }
    for (size_t i = 0; i < p.tokens.size(); i++) {
      if (p.indexed[i]) visit(p.tokens[i]);
    }
    for (const plan &c : p.children) for_tokens(c, visit);
  }

  // The piece and the dotted entries it is a part of.
  const std::vector<lookup_query> &alternatives_of(const lookup_query &q) {
    std::string key = key_of(q);
    auto found = alternatives_.find(key);
    if (found != alternatives_.end()) return found->second;
    std::vector<lookup_query> alternatives{q};
    if (setting_.dotted) {
      for (const std::string &entry : setting_.dotted(q)) alternatives.push_back({entry, false});
    }
    return alternatives_.emplace(key, std::move(alternatives)).first->second;
  }

  const piece_look &piece(const lookup_query &q) {
    std::string key = key_of(q);
    auto found = pieces_.find(key);
    if (found != pieces_.end()) return found->second;
    piece_look look;
    look.alternatives = alternatives_of(q);
    std::vector<lookup_term> terms;
    for (const lookup_query &alt : look.alternatives) terms.push_back({alt});
    lookup_result r = look_up(index_, terms, lookup_naming::none, setting_);
    for (const lookup_document &d : r.documents) {
      look.held.push_back(d.number);
      std::vector<uint32_t> &at = look.positions[d.number];
      for (const lookup_hit &h : d.hits) at.push_back(h.position);
    }
    return pieces_.emplace(key, std::move(look)).first->second;
  }

  // Some posting of A lies at most REACH bytes before (or, with EITHER,
  // after) some posting of B, or one of them is held.
  static bool close(const std::vector<uint32_t> &a, const std::vector<uint32_t> &b, int64_t reach,
                    bool either) {
    if ((!a.empty() && a.back() == INDEX_POSITION_HELD) || (!b.empty() && b.back() == INDEX_POSITION_HELD))
      return true;
    size_t j = 0;
    for (uint32_t pa : a) {
      int64_t low = either ? static_cast<int64_t>(pa) - reach : static_cast<int64_t>(pa);
      while (j < b.size() && static_cast<int64_t>(b[j]) < low) j++;
      if (j < b.size() && static_cast<int64_t>(b[j]) <= static_cast<int64_t>(pa) + reach) return true;
    }
    return false;
  }

  const std::vector<uint32_t> &positions_in(const lookup_query &q, uint32_t document) {
    static const std::vector<uint32_t> none;
    const piece_look &look = piece(q);
    auto found = look.positions.find(document);
    return found == look.positions.end() ? none : found->second;
  }

  // The postings allow P to stand in DOCUMENT.
  bool may_stand(const plan &p, uint32_t document) {
    if (p.kind == query_kind::phrase) {
      size_t before = SIZE_MAX;
      for (size_t i = 0; i < p.tokens.size(); i++) {
        if (!p.indexed[i]) continue;
        if (before != SIZE_MAX &&
            !close(positions_in(p.tokens[before], document), positions_in(p.tokens[i], document),
                   reach(p, before, i), false)) {
          return false;
        }
        before = i;
      }
      return true;
    }
    if (p.kind == query_kind::near) return may_stand(p.children[0], document) && may_stand(p.children[1], document);
    return true;
  }

  documents candidates(const plan &p, const documents *scope) {
    documents held;
    bool first = true;
    for_tokens(p, [&](const lookup_query &q) {
      const documents &d = piece(q).held;
      held = first ? d : intersected(held, d);
      first = false;
    });
    if (scope != nullptr) held = intersected(held, *scope);
    documents kept;
    for (uint32_t d : held) {
      if (may_stand(p, d)) kept.push_back(d);
    }
    return kept;
  }

  bool noise_word(const std::string &word) const {
    return query_piece_rule_of({word, false}, setting_.noise) != query_piece_rule::indexed;
  }

  // The stretches of DOCUMENT's text that P may stand in, by the postings
  // of its first indexed word; false when the text is to be read whole (a
  // held position: past 1 MiB the postings cannot say where).
  bool windows_of(const plan &p, uint32_t document, std::vector<window> &out) {
    const plan *leaf = &p;
    while (leaf->kind == query_kind::near) leaf = &leaf->children.front();
    size_t first = 0;
    if (anchor_of(p, first) == nullptr) return false;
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
        const std::vector<uint32_t> &at = positions_in(p.tokens[j], document);
        if (j < first) partners.push_back({&at, -reach(p, j, first), 0});
        if (j > first) partners.push_back({&at, 0, reach(p, first, j)});
      }
    } else {
      size_t other = 0;
      const lookup_query *q = anchor_of(p.children[1], other);
      if (q != nullptr) partners.push_back({&positions_in(*q, document), -before, after});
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
    for (uint32_t at : positions_in(leaf->tokens[first], document)) {
      if (at == INDEX_POSITION_HELD) return false;
      if (!near_enough(at)) continue;
      int64_t from = std::max<int64_t>(0, at - before), to = at + after;
      if (!out.empty() && from <= out.back().to) {
        out.back().to = to;
      } else {
        out.push_back({from, at, to});
      }
    }
    return true;
  }

  // Reads the text of each candidate once and keeps those where P stands.
  documents settle(const plan &p, const documents &candidate) {
    documents found;
    std::vector<const plan *> leaf_plans;
    leaves(p, leaf_plans);
    size_t i = 0;
    doc_files files(index_);
    std::string listed;
    while (i < candidate.size()) {
      ask_stop();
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
      std::string path = text_path(setting_.index_dir, place.record.path);
      text_file text;
      std::string error;
      if (!text_open(path, text, error)) {
        answer_.unread.push_back(path + ": cannot read the text file: " + error);
        continue;
      }
      std::map<uint32_t, std::map<const plan *, std::vector<occurrence>>> per_document;
      for (uint32_t d : here) {
        for (const plan *l : leaf_plans) per_document[d][l];
      }
      // Where the postings say where to look, only there; else the whole
      // text from its start.
      bool whole = false;
      std::vector<std::vector<window>> windows(here.size());
      for (size_t k = 0; k < here.size() && !whole; k++) whole = !windows_of(p, here[k], windows[k]);
      if (!whole) {
        size_t first = 0;
        const lookup_query &anchor = *anchor_of(p, first);
        for (size_t k = 0; k < here.size(); k++) {
          read_windows(text.stream, windows[k], p, anchor, setting_.marker, setting_.noise,
                       per_document[here[k]]);
        }
      }
      std::vector<phrase_match> matches;
      for (const plan *l : leaf_plans) {
        phrase_match m;
        m.p = l;
        matches.push_back(std::move(m));
      }
      if (whole) {
        text_words words(text.stream, setting_.marker);
        std::string marker = setting_.marker.substr(0, WORD_CUT_MAX);
        int64_t document = place.record.first_document;
        bool first_accepted = true;
        size_t target = 0;
        std::string word;
        int64_t position = 0, start = 0, count = 0;
        int64_t reached = 0;
        while (words.next(word, position, start)) {
          if (words.reached() - reached >= (1 << 20)) {
            reached = words.reached();
            ask_stop();
          }
          // (only a separator, and the file's first word, ask the rules)
          bool separator = !marker.empty() && word == marker;
          bool accepted = (separator || first_accepted) && !noise_word(word);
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
      text_close(text);
      for (auto &[d, leaf] : per_document) {
        std::vector<occurrence> at = combine(p, leaf);
        if (at.empty()) continue;
        found.push_back(d);
        settled_[&p][d] = std::move(at);
      }
    }
    return found;
  }

  index_set &index_;
  const query_setting &setting_;
  query_answer &answer_;
  std::map<std::string, piece_look> pieces_;
  std::map<std::string, std::vector<lookup_query>> alternatives_;
  std::map<const plan *, std::map<uint32_t, std::vector<occurrence>>> settled_;
};

}  // namespace

query_answer query_evaluate(index_set &index, const query_node &tree, const query_setting &setting) {
  query_answer answer;
  evaluator e(index, setting, answer);
  plan top;
  if (!e.make(tree, top, false)) return answer;
  answer.looked_up = true;
  std::vector<lookup_query> plain, all, bases;
  std::vector<const plan *> placed;
  e.positives(top, plain, all, placed, bases);
  std::vector<lookup_term> terms;
  for (const lookup_query &q : all) terms.push_back({q});
  // Unnamed, over every document (quarry's list): one look-up of all the
  // positive words gives their documents and, kept to those selected, the
  // result; else each word is looked up for itself and the result once the
  // documents are known.
  bool shared = setting.naming == lookup_naming::none && setting.within == nullptr;
  lookup_result result;
  if (shared) {
    result = lookup_run_terms(index, terms, lookup_mode::any, lookup_naming::none, setting.stop);
    e.take_from(result, bases);
  }
  // With the whole of WITHIN, the look-ups keep to it already.
  documents selected = e.evaluate(top, setting.whole_within ? nullptr : setting.within, true);
  if (shared) {
    std::vector<lookup_document> kept;
    for (lookup_document &d : result.documents) {
      if (std::binary_search(selected.begin(), selected.end(), d.number)) kept.push_back(std::move(d));
    }
    result.documents = std::move(kept);
  } else {
    query_setting final_setting = setting;
    final_setting.within = &selected;
    // Only a caller's one document (the document view) takes the short
    // way, which counts no documents per entry; a query that selects one
    // document still counts them, for relevance.
    bool one_asked = setting.within != nullptr && setting.within->size() == 1;
    result = one_asked ? look_up(index, terms, setting.naming, final_setting)
                       : lookup_run_terms(index, terms, lookup_mode::any, setting.naming,
                                          setting.stop, &selected);
  }
  // Hits of plain words stay; those of phrase words give way to where
  // the phrases stand.
  std::set<std::string> plain_entries;
  for (const lookup_query &q : plain) {
    for (const index_entry &entry : lookup_entries(index, q)) plain_entries.insert(entry.word);
  }
  for (lookup_document &d : result.documents) {
    std::vector<lookup_hit> hits;
    for (const lookup_hit &h : d.hits) {
      if (plain_entries.count(result.words[h.word]) != 0) hits.push_back(h);
    }
    for (const plan *p : placed) {
      const std::vector<occurrence> *at = e.occurrences_of(p, d.number);
      if (at == nullptr) continue;
      for (const occurrence &o : *at) {
        std::string entry(index_entry_of_word(o.lead_word));
        auto w = std::lower_bound(result.words.begin(), result.words.end(), entry);
        lookup_hit hit;
        int64_t unit = std::min<int64_t>(o.lead_position / INDEX_POSITION_UNIT, INDEX_LOW_16_BITS);
        hit.position = static_cast<uint32_t>(unit) * INDEX_POSITION_UNIT;
        hit.word = w != result.words.end() && *w == entry
                       ? static_cast<uint32_t>(w - result.words.begin())
                       : (d.hits.empty() ? 0 : d.hits.front().word);
        hit.offset = o.start;
        hit.span = static_cast<uint32_t>(o.end - o.start);
        hits.push_back(hit);
      }
    }
    std::stable_sort(hits.begin(), hits.end(), [](const lookup_hit &a, const lookup_hit &b) {
      int64_t x = a.offset >= 0 ? a.offset : a.position, y = b.offset >= 0 ? b.offset : b.position;
      return a.position != b.position ? a.position < b.position : x < y;
    });
    d.hits = std::move(hits);
  }
  // each part once, in the order of the query
  std::vector<std::string> once;
  for (std::string &part : answer.nothing) {
    if (std::find(once.begin(), once.end(), part) == once.end()) once.push_back(std::move(part));
  }
  answer.nothing = std::move(once);
  answer.result = std::move(result);
  return answer;
}

bool query_plan_notes(const query_node &tree, const query_setting &setting,
                      std::vector<std::string> &notes) {
  index_set unread;  // planning reads nothing of it
  query_answer answer;
  evaluator e(unread, setting, answer);
  plan top;
  bool any = e.make(tree, top, false);
  notes.insert(notes.end(), answer.notes.begin(), answer.notes.end());
  return any;
}
