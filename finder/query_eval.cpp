// Query trees answered over one index: documents by the postings, phrases
// and NEAR pairs settled by the texts, hits gathered for the documents kept.
#include "finder/query_eval.h"

#include "finder/phrase_settle.h"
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

// Names RESULT's documents (their held hits numbered too) as a named
// lookup_run_terms does, asking SETTING's stop test between parts.
void name_documents(index_set &index, lookup_result &result, const query_setting &setting) {
  constexpr size_t part = 256;
  doc_start_walk walk(index);
  lookup_namer namer(index, result.words, walk, &result.entries);
  for (size_t from = 0; from < result.documents.size(); from += part) {
    if (setting.stop && setting.stop()) throw lookup_stopped{};
    namer.name(result.documents, from, std::min(result.documents.size(), from + part));
  }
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
        postings_of_pieces postings(*this);
        settle_reading reading{setting_.index_dir, setting_.marker, setting_.noise, setting_.stop,
                               setting_.memo};
        documents found = settle(index_, p, candidates(p, postings, scope), postings, reading,
                                 settled_[&p], answer_.unread);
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
  // alternatives (their postings read once for all of them); their
  // positions only when a phrase or NEAR pair (PLACED) will ask for them.
  void take_from(const lookup_result &shared, const std::vector<lookup_query> &bases,
                 bool placed) {
    for (const lookup_query &q : bases) {
      std::string key = key_of(q);
      if (pieces_.count(key) != 0) continue;
      piece_look look;
      look.alternatives = alternatives_of(q);
      std::vector<bool> mine(shared.words.size(), false);
      auto take = [&](std::string_view word) {
        auto w = std::lower_bound(shared.words.begin(), shared.words.end(), word);
        if (w != shared.words.end() && *w == word) mine[static_cast<size_t>(w - shared.words.begin())] = true;
      };
      for (const lookup_query &alt : look.alternatives) {
        // A whole word matches the one entry it is filed under, which the
        // shared look-up holds when it has postings: the index need not be
        // searched again for it (a prefix's dotted entries are hundreds).
        if (!alt.prefix) {
          take(index_entry_of_word(alt.key));
          continue;
        }
        for (const index_entry &entry : lookup_entries(index_, alt)) take(entry.word);
      }
      for (const lookup_document &d : shared.documents) {
        if (!placed) {
          if (std::any_of(d.hits.begin(), d.hits.end(), [&](const lookup_hit &h) { return mine[h.word]; }))
            look.held.push_back(d.number);
          continue;
        }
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

  // The pieces' postings as the settling reads them.
  class postings_of_pieces : public phrase_postings {
   public:
    explicit postings_of_pieces(evaluator &e) : e_(e) {}
    const documents &held(const lookup_query &q) override { return e_.piece(q).held; }
    const std::vector<uint32_t> &positions(const lookup_query &q, uint32_t document) override {
      static const std::vector<uint32_t> none;
      const piece_look &look = e_.piece(q);
      auto found = look.positions.find(document);
      return found == look.positions.end() ? none : found->second;
    }

   private:
    evaluator &e_;
  };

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
  // Over every document: one look-up of all the positive words gives
  // their documents and, kept to those selected (and named when asked),
  // the result; within some documents each word is looked up for itself
  // and the result once the documents are known.
  bool shared = setting.within == nullptr;
  lookup_result result;
  if (shared) {
    result = lookup_run_terms(index, terms, lookup_mode::any, lookup_naming::none, setting.stop);
    e.take_from(result, bases, !placed.empty());
  }
  // With the whole of WITHIN, the look-ups keep to it already.
  documents selected = e.evaluate(top, setting.whole_within ? nullptr : setting.within, true);
  if (shared) {
    if (selected.size() != result.documents.size()) {  // else it selected them all
      std::vector<lookup_document> kept;
      kept.reserve(selected.size());
      for (lookup_document &d : result.documents) {
        if (std::binary_search(selected.begin(), selected.end(), d.number)) kept.push_back(std::move(d));
      }
      result.documents = std::move(kept);
    }
    if (setting.naming != lookup_naming::none) name_documents(index, result, setting);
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
  // the phrases stand. (Without phrases every hit is a plain word's, in
  // its place already.)
  std::set<std::string> plain_entries;
  for (const lookup_query &q : plain) {
    if (placed.empty()) break;
    for (const index_entry &entry : lookup_entries(index, q)) plain_entries.insert(entry.word);
  }
  for (lookup_document &d : result.documents) {
    if (placed.empty()) break;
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
