// Opening a set's members, the per-member look-ups and their merge.
#include "finder/set_search.h"

#include "finder/doc_starts.h"
#include "finder/postings.h"
#include "finder/query.h"
#include "finder/rank.h"
#include "finder/text_hits.h"
#include "finder/text_title.h"
#include "set/layout.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <thread>

namespace {

// The message for a member whose files failed: its name, then what failed.
std::string member_message(const std::string &label, const std::string &what) {
  return "set member " + label + ": " + what;
}

// INDEX_PATH cut into its folder ("" for here) and the index name.
void split_index_path(const std::string &index_path, std::string &dir, std::string &name) {
  size_t slash = index_path.rfind('/');
  if (slash == std::string::npos) {
    dir.clear();
    name = index_path;
    return;
  }
  dir = slash == 0 ? "/" : index_path.substr(0, slash);
  name = index_path.substr(slash + 1);
}

// Whether member document NUMBER is one the snapshot calls dead.
bool is_dead(const set_search_member &member, uint32_t number) {
  return std::binary_search(member.dead.begin(), member.dead.end(), number);
}

// One member's part of a look-up.
struct member_answer {
  lookup_result result;
  query_answer query;   // set_search_query's member answer beside RESULT
  bool looked = false;  // the member has live documents and was looked up
  std::exception_ptr error;
};

// The documents of POSTINGS (ascending) that MEMBER holds live.
uint32_t live_documents_of(const set_search_member &member, const std::vector<uint32_t> &postings) {
  uint32_t holding = 0;
  uint32_t last = 0;
  for (uint32_t posting : postings) {
    uint32_t document = index_posting_document(posting);
    if (document == last) continue;
    last = document;
    if (!is_dead(member, document)) holding++;
  }
  return holding;
}

// Looks TERMS up in MEMBER and makes its answer one of the set's: dead
// documents dropped, set numbers, paths as seen from the set's folder.
// LOOK_UP answers the query over the member's own index.
void answer_member(const set_search &set, set_search_member &member,
                   const std::function<lookup_result(set_search_member &)> &look_up,
                   const set_search_wants &wants, member_answer &answer) {
  lookup_result &result = answer.result;
  result = look_up(member);
  answer.looked = true;
  if (!member.dead.empty()) {
    std::erase_if(result.documents, [&](const lookup_document &document) {
      return set_search_number(member, document.number) == 0;
    });
    if (wants.counts) {
      for (size_t e = 0; e < result.entries.size(); e++) {
        result.word_documents[e] =
            live_documents_of(member, postings_words(member.index, result.entries[e]));
      }
    }
  }
  // The texts are read by the paths the set's list names, from the set's
  // folder: not through the member's folder, which an update may remove
  // while this reader holds the member open.
  for (lookup_document &document : result.documents) {
    if (document.in_table) document.path = set_listed_path(document.path);
  }
  if (wants.naming == lookup_naming::all && wants.titles) {
    text_titles(member.index, set.dir, result.documents);
  }
  for (lookup_document &document : result.documents) {
    document.number = set_search_number(member, document.number);
  }
}

// Runs WORK(member) for every member that has live documents, on up to
// THREADS threads; the first failure by member order is rethrown (an
// index_error naming its member), after every thread has ended.
void each_member(set_search &set, int threads, std::vector<member_answer> &answers,
                 const std::function<void(size_t, const std::function<bool()> &)> &work,
                 const std::function<bool()> &stop) {
  size_t count = set.members.size();
  answers.assign(count, {});
  std::atomic<bool> failed{false};
  std::mutex asking;
  bool stopped = false;
  // The caller's stop test, asked by one thread at a time; a failure in one
  // member ends the look-ups of the others.
  std::function<bool()> shared_stop = [&]() {
    if (failed.load()) return true;
    if (!stop) return false;
    std::lock_guard<std::mutex> hold(asking);
    if (!stopped) stopped = stop();
    return stopped;
  };
  std::atomic<size_t> next{0};
  auto run = [&]() {
    for (size_t k; (k = next.fetch_add(1)) < count;) {
      if (set.members[k].live == 0) continue;
      try {
        work(k, shared_stop);
      } catch (...) {
        answers[k].error = std::current_exception();
        failed = true;
      }
    }
  };
  if (threads <= 1) {
    run();
  } else {
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; t++) pool.emplace_back(run);
    for (std::thread &thread : pool) thread.join();
  }
  // A look-up ended by another member's failure is no failure of its own.
  bool any_stopped = false;
  for (size_t k = 0; k < count; k++) {
    if (!answers[k].error) continue;
    try {
      std::rethrow_exception(answers[k].error);
    } catch (const index_error &error) {
      throw index_error(member_message(set.members[k].label, error.what()));
    } catch (const lookup_stopped &) {
      any_stopped = true;
    }
  }
  if (any_stopped) throw lookup_stopped{};
}

// The threads a look-up over SET runs on: SET's own number when it gives
// one; else one for a few members (a thread costs more to start than a
// member's look-up of a rare word), else one per SET_SEARCH_PARALLEL_FROM /
// 2 members, at most one per core and 8.
int threads_for(const set_search &set) {
  int members = static_cast<int>(set.members.size());
  if (set.threads > 0) return std::min(set.threads, std::max(members, 1));
  if (members < static_cast<int>(SET_SEARCH_PARALLEL_FROM)) return 1;
  int cores = static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 8u));
  return std::clamp(members / static_cast<int>(SET_SEARCH_PARALLEL_FROM / 2), 1, cores);
}

// Whether a live document of MEMBER holds PIECE, whose look-up there said
// it was held (by documents that may all be dead).
bool live_piece(set_search_member &member, const lookup_query &piece) {
  if (member.dead.empty()) return true;
  lookup_result found =
      lookup_run_terms(member.index, {{piece}}, lookup_mode::any, lookup_naming::none);
  return std::any_of(found.documents.begin(), found.documents.end(),
                     [&](const lookup_document &d) { return !is_dead(member, d.number); });
}

// The query pieces no live document of the set holds, in query order, as
// one index would list them; ANSWERS the members' look-ups. With EXACT,
// members whose dead documents hold a piece are asked whether a live one
// does too; else a piece one member's look-up held counts as held.
std::vector<std::string> set_unheld(set_search &set, const std::vector<lookup_term> &terms,
                                    const std::vector<member_answer> &answers, bool exact) {
  std::vector<std::string> unheld;
  for (const lookup_term &term : terms) {
    for (const lookup_query &piece : term) {
      std::string text = piece.key + (piece.prefix ? "*" : "");
      bool held = false;
      for (size_t k = 0; k < set.members.size() && !held; k++) {
        if (!answers[k].looked) continue;
        const std::vector<std::string> &none = answers[k].result.unheld;
        if (std::find(none.begin(), none.end(), text) != none.end()) continue;
        held = !exact || live_piece(set.members[k], piece);
      }
      if (!held) unheld.push_back(text);
    }
  }
  return unheld;
}

}  // namespace

void set_search_open(set_search &set, const set_snapshot &snapshot, const std::string &dir) {
  set_search_close(set);
  set.dir = dir;
  set.generation = snapshot.generation;
  set.members.resize(snapshot.members.size());
  uint32_t first = 0;
  for (size_t k = 0; k < snapshot.members.size(); k++) {
    const set_member_view &view = snapshot.members[k];
    set_search_member &member = set.members[k];
    member.label = view.label;
    std::string name;
    split_index_path(view.index_path, member.folder, name);
    member.dir = text_path(dir, member.folder);
    try {
      index_open(member.index, index_file_names(member.dir, name));
    } catch (const index_error &error) {
      set_search_close(set);
      throw index_error(member_message(view.label, error.what()));
    }
    member.index_time = text_index_time(member.index);
    member.documents = view.documents;
    for (uint32_t number : view.dead) {
      if (number >= 1 && number <= view.documents) member.dead.push_back(number);
    }
    std::sort(member.dead.begin(), member.dead.end());
    member.dead.erase(std::unique(member.dead.begin(), member.dead.end()), member.dead.end());
    member.live = view.documents - static_cast<uint32_t>(member.dead.size());
    member.first = first;
    first += member.live;
  }
  set.live = first;
}

bool set_search_open_named(set_search &set, const std::string &dir, const std::string &name,
                           std::string &message) {
  set_reader_hold hold(dir, name);
  set_snapshot snapshot;
  if (!set_read_snapshot(dir, name, snapshot, message)) return false;
  set_search_open(set, snapshot, dir);
  return true;
}

std::string set_search_noise_path(const set_search &set) {
  return set.members.empty() ? "" : query_noise_path(set.members.front().dir);
}

set_search::~set_search() { set_search_close(*this); }

void set_search_close(set_search &set) {
  for (set_search_member &member : set.members) index_close(member.index);
  set.members.clear();
  set.matched.clear();
  set.word_numbers.clear();
  set.live = 0;
  set.ranked_total = -1;
}

uint32_t set_search_number(const set_search_member &member, uint32_t number) {
  if (number == 0 || number > member.documents) return 0;
  auto at = std::lower_bound(member.dead.begin(), member.dead.end(), number);
  if (at != member.dead.end() && *at == number) return 0;
  return member.first + number - static_cast<uint32_t>(at - member.dead.begin());
}

bool set_search_place(const set_search &set, uint32_t number, set_place &place) {
  if (number == 0 || number > set.live) return false;
  auto at = std::partition_point(
      set.members.begin(), set.members.end(),
      [number](const set_search_member &member) { return member.first + member.live < number; });
  if (at == set.members.end()) return false;
  // The (NUMBER - first)-th live document: every dead one not above it
  // moves it one further.
  uint32_t document = number - at->first;
  for (uint32_t dead : at->dead) {
    if (dead > document) break;
    document++;
  }
  place.member = static_cast<size_t>(at - set.members.begin());
  place.number = document;
  return true;
}

namespace {

// The members' ANSWERS merged into one of the set's (set_search_run); the
// entries each member matched are kept in SET for its documents' hits.
lookup_result merge_answers(set_search &set, std::vector<member_answer> &answers,
                            const set_search_wants &wants) {
  // The words of all members in index order, with their counts summed; a
  // word only dead documents hold is no word of the set when counted.
  std::vector<std::string> words;
  for (const member_answer &answer : answers) {
    words.insert(words.end(), answer.result.words.begin(), answer.result.words.end());
  }
  std::sort(words.begin(), words.end());
  words.erase(std::unique(words.begin(), words.end()), words.end());
  std::vector<int64_t> postings(words.size(), 0);
  std::vector<uint32_t> holding(words.size(), 0);
  for (const member_answer &answer : answers) {
    const lookup_result &r = answer.result;
    for (size_t w = 0; w < r.words.size(); w++) {
      size_t at = std::lower_bound(words.begin(), words.end(), r.words[w]) - words.begin();
      postings[at] += r.entries[w].count;
      holding[at] += r.word_documents[w];
    }
  }
  lookup_result merged;
  for (size_t w = 0; w < words.size(); w++) {
    if (wants.counts && holding[w] == 0) continue;
    merged.words.push_back(words[w]);
    merged.entries.push_back({words[w], 0, postings[w]});
    merged.word_documents.push_back(holding[w]);
  }

  set.matched.assign(set.members.size(), {});
  set.word_numbers.assign(set.members.size(), {});
  for (size_t k = 0; k < answers.size(); k++) {
    lookup_result &r = answers[k].result;
    std::vector<uint32_t> &numbers = set.word_numbers[k];
    for (const std::string &word : r.words) {
      auto at = std::lower_bound(merged.words.begin(), merged.words.end(), word);
      numbers.push_back(at != merged.words.end() && *at == word
                            ? static_cast<uint32_t>(at - merged.words.begin())
                            : UINT32_MAX);
    }
    // The mapping keeps the index order, so each document's hits stay in
    // their order.
    for (lookup_document &document : r.documents) {
      for (lookup_hit &hit : document.hits) hit.word = numbers[hit.word];
      merged.documents.push_back(std::move(document));
    }
    set.matched[k] = std::move(r.entries);
  }
  return merged;
}

}  // namespace

lookup_result set_search_run(set_search &set, const std::vector<lookup_term> &terms,
                             lookup_mode mode, const set_search_wants &wants,
                             const std::function<bool()> &stop) {
  std::vector<member_answer> answers;
  each_member(
      set, threads_for(set), answers,
      [&](size_t k, const std::function<bool()> &member_stop) {
        auto look_up = [&](set_search_member &member) {
          return lookup_run_terms(member.index, terms, mode, wants.naming, member_stop);
        };
        answer_member(set, set.members[k], look_up, wants, answers[k]);
      },
      stop);
  lookup_result merged = merge_answers(set, answers, wants);
  merged.unheld = set_unheld(set, terms, answers, wants.counts || merged.documents.empty());
  return merged;
}

query_answer set_search_query(set_search &set, const query_node &tree,
                              const query_setting &setting, const set_search_wants &wants) {
  std::vector<member_answer> answers;
  each_member(
      set, threads_for(set), answers,
      [&](size_t k, const std::function<bool()> &member_stop) {
        // Each member's texts are read through its own folder, with its
        // own marker; its numbers are its own until the merge.
        auto look_up = [&](set_search_member &member) {
          query_setting own = setting;
          own.index_dir = member.dir;
          own.marker = lookup_separator_marker(member.index);
          own.naming = wants.naming;
          own.stop = member_stop;
          // A member's dead documents are none of the set's: the query
          // keeps to its live ones, so that a part only they hold is
          // nothing, as in one index of the live files.
          std::vector<uint32_t> live;
          own.within = nullptr;
          if (!member.dead.empty()) {
            live.reserve(member.live);
            for (uint32_t d = 1; d <= member.documents; d++) {
              if (!is_dead(member, d)) live.push_back(d);
            }
            own.within = &live;
            own.whole_within = true;
          }
          answers[k].query = query_look_up(member.index, tree, own);
          return std::move(answers[k].query.result);
        };
        answer_member(set, set.members[k], look_up, wants, answers[k]);
      },
      setting.stop);
  query_answer answer;
  answer.result = merge_answers(set, answers, wants);
  // A part no document of the set holds is one that no member looked up
  // found; the notes are the query's own, alike in every member.
  bool first = true;
  for (const member_answer &member : answers) {
    if (!member.looked) continue;
    const query_answer &q = member.query;
    answer.looked_up = answer.looked_up || q.looked_up;
    answer.unread.insert(answer.unread.end(), q.unread.begin(), q.unread.end());
    if (first) {
      answer.notes = q.notes;
      answer.nothing = q.nothing;
      first = false;
      continue;
    }
    std::erase_if(answer.nothing, [&](const std::string &part) {
      return std::find(q.nothing.begin(), q.nothing.end(), part) == q.nothing.end();
    });
  }
  return answer;
}

std::vector<double> set_search_scores(set_search &set, const lookup_result &result) {
  if (set.ranked_total < 0) {
    // One title record per document start; those of dead documents are
    // not the set's.
    int64_t total = 0;
    for (set_search_member &member : set.members) {
      total += member.index.tib.size / INDEX_TITLE_RECORD;
      if (member.dead.empty()) continue;
      for (const lookup_start &start : lookup_document_starts(member.index, member.dead)) {
        if (start.position >= 0) total--;
      }
    }
    set.ranked_total = total;
  }
  // Each member's sizes asked in ascending order.
  std::vector<std::vector<std::pair<uint32_t, size_t>>> asked(set.members.size());
  for (size_t i = 0; i < result.documents.size(); i++) {
    set_place place;
    if (set_search_place(set, result.documents[i].number, place)) {
      asked[place.member].push_back({place.number, i});
    }
  }
  std::vector<int64_t> sizes(result.documents.size(), -1);
  for (size_t k = 0; k < asked.size(); k++) {
    if (asked[k].empty()) continue;
    std::sort(asked[k].begin(), asked[k].end());
    std::vector<uint32_t> numbers;
    for (const auto &[number, i] : asked[k]) numbers.push_back(number);
    std::vector<int64_t> known;
    try {
      known = lookup_document_sizes(set.members[k].index, numbers);
    } catch (const index_error &error) {
      throw index_error(member_message(set.members[k].label, error.what()));
    }
    for (size_t j = 0; j < known.size() && j < asked[k].size(); j++) {
      sizes[asked[k][j].second] = known[j];
    }
  }
  return rank_scores_sized(result, sizes, set.ranked_total);
}

void set_search_name(set_search &set, lookup_document &document) {
  set_place place;
  if (!set_search_place(set, document.number, place)) return;
  set_search_member &member = set.members[place.member];
  uint32_t number = document.number;
  try {
    document.number = place.number;
    lookup_name(member.index, document);
    if (document.in_table) document.path = set_listed_path(document.path);
    std::vector<lookup_document> one{std::move(document)};
    text_titles(member.index, set.dir, one);
    document = std::move(one.front());
  } catch (const index_error &error) {
    throw index_error(member_message(member.label, error.what()));
  }
  document.number = number;
}

std::vector<lookup_hit> set_search_document_hits(set_search &set, uint32_t number) {
  set_place place;
  if (!set_search_place(set, number, place) || place.member >= set.matched.size()) return {};
  set_search_member &member = set.members[place.member];
  std::vector<lookup_hit> hits;
  try {
    hits = lookup_document_hits(member.index, set.matched[place.member], place.number);
  } catch (const index_error &error) {
    throw index_error(member_message(member.label, error.what()));
  }
  const std::vector<uint32_t> &numbers = set.word_numbers[place.member];
  std::erase_if(hits, [&](const lookup_hit &hit) { return numbers[hit.word] == UINT32_MAX; });
  for (lookup_hit &hit : hits) hit.word = numbers[hit.word];
  return hits;
}

int64_t set_search_document_start(set_search &set, uint32_t number) {
  set_place place;
  if (!set_search_place(set, number, place)) return -1;
  set_search_member &member = set.members[place.member];
  try {
    return lookup_document_start(member.index, place.number);
  } catch (const index_error &error) {
    throw index_error(member_message(member.label, error.what()));
  }
}

std::vector<report_source> set_search_sources(set_search &set) {
  std::vector<report_source> sources;
  for (set_search_member &member : set.members) {
    if (member.live == 0) continue;
    try {
      sources.push_back({member.first, lookup_separator_marker(member.index), member.index_time});
    } catch (const index_error &error) {
      throw index_error(member_message(member.label, error.what()));
    }
  }
  return sources;
}
