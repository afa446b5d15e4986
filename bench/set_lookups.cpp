// A look-up over an index set of N members against one index of the same
// texts (a benchmark, not a test).
//
//   set_lookups DIR INDEX MEMBERS...
//
// DIR holds the plain index INDEX and, for each count N of MEMBERS, the
// members DIR/nN.set/mK/member (K = 1..N) that bench/run_bench.sh built
// from the same list cut into N runs of files, none of them dead. For every
// look-up word (200 entries of INDEX spread over it, words alone and in
// pairs) both are opened, looked up as wordfind lists (documents named,
// titles from the texts) and closed again, three rounds, and the mean
// time of one look-up is printed per N:
//   N  set_ms  index_ms  bound_ms  documents_equal
// where the bound is 1.5 x index_ms + 1 ms per member.
#include "finder/index_files.h"
#include "finder/lookup.h"
#include "finder/set_search.h"
#include "finder/text_title.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using clock_type = std::chrono::steady_clock;

// Entries of INDEX that are words of the texts (not its own entries),
// about WANTED of them spread over the index.
std::vector<std::string> sample_words(const std::string &dir, const std::string &name,
                                      size_t wanted) {
  index_set index;
  index_open(index, index_file_names(dir, name));
  std::vector<std::string> all;
  for (int64_t at = 0; at < index.alp.size;) {
    index_entry entry;
    int64_t next = 0;
    index_entry_at(index, at, entry, next);
    at = next;
    unsigned char first = static_cast<unsigned char>(entry.word[0]);
    bool own = entry.word.compare(0, 3, "DSS") == 0 || entry.word.compare(0, 3, "XQX") == 0;
    if (!own && first >= 'A' && first <= 'Z' && entry.count >= 2) all.push_back(entry.word);
  }
  index_close(index);
  std::vector<std::string> words;
  for (size_t i = 0; i < wanted && !all.empty(); i++) words.push_back(all[i * all.size() / wanted]);
  return words;
}

// The highest document number of the index in DIR/NAME: that of its last
// document-start entry.
uint32_t highest_document(const std::string &dir, const std::string &name) {
  index_set index;
  index_open(index, index_file_names(dir, name));
  uint32_t highest = 0;
  for (int64_t at = index_find(index, "DSS"); at < index.alp.size;) {
    index_entry entry;
    int64_t next = 0;
    index_entry_at(index, at, entry, next);
    at = next;
    if (entry.word.compare(0, 3, "DSS") != 0) break;
    int64_t number = index_doc_start_number(entry.word);
    if (number > highest) highest = static_cast<uint32_t>(number);
  }
  index_close(index);
  return highest;
}

std::vector<std::vector<lookup_term>> queries_of(const std::vector<std::string> &words) {
  std::vector<std::vector<lookup_term>> queries;
  for (size_t i = 0; i < words.size(); i++) {
    if (i % 4 == 3) {
      queries.push_back({lookup_cut(words[i]), lookup_cut(words[i / 2])});
    } else {
      queries.push_back({lookup_cut(words[i])});
    }
  }
  return queries;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: set_lookups DIR INDEX MEMBERS...\n");
    return 2;
  }
  std::string dir = argv[1], name = argv[2];
  constexpr int ROUNDS = 3;
  // SET_LOOKUPS_THREADS: the look-ups side by side at most (0, the default:
  // as many as help).
  const char *threads_text = std::getenv("SET_LOOKUPS_THREADS");
  int threads = threads_text != nullptr ? std::atoi(threads_text) : 0;
  try {
    std::vector<std::vector<lookup_term>> queries = queries_of(sample_words(dir, name, 200));
    // One index: open, look up as wordfind lists, close.
    std::vector<size_t> plain_found;
    auto started = clock_type::now();
    for (int round = 0; round < ROUNDS; round++) {
      for (const std::vector<lookup_term> &terms : queries) {
        index_set index;
        index_open(index, index_file_names(dir, name));
        lookup_result result = lookup_run_terms(index, terms, lookup_mode::all);
        text_titles(index, dir, result.documents);
        if (round == 0) plain_found.push_back(result.documents.size());
        index_close(index);
      }
    }
    std::chrono::duration<double, std::milli> plain_took = clock_type::now() - started;
    double plain_ms = plain_took.count() / (ROUNDS * static_cast<double>(queries.size()));

    for (int a = 3; a < argc; a++) {
      int members = std::atoi(argv[a]);
      std::string set_name = "n";
      set_name += argv[a];
      set_snapshot snapshot;
      for (int k = 1; k <= members; k++) {
        set_member_view view;
        std::string folder = set_name + ".set/m" + std::to_string(k);
        view.index_path = folder + "/member";
        view.label = folder;
        view.documents = highest_document(dir + "/" + folder, "member");
        snapshot.members.push_back(view);
      }
      bool same = true;
      started = clock_type::now();
      for (int round = 0; round < ROUNDS; round++) {
        for (size_t q = 0; q < queries.size(); q++) {
          set_search set;
          set.threads = threads;
          set_search_open(set, snapshot, dir);
          set_search_wants wants;
          wants.titles = true;
          lookup_result result = set_search_run(set, queries[q], lookup_mode::all, wants);
          if (round == 0 && result.documents.size() != plain_found[q]) same = false;
          set_search_close(set);
        }
      }
      std::chrono::duration<double, std::milli> took = clock_type::now() - started;
      double set_ms = took.count() / (ROUNDS * static_cast<double>(queries.size()));
      std::printf("%d %.3f %.3f %.3f %s\n", members, set_ms, plain_ms, 1.5 * plain_ms + members,
                  same ? "yes" : "NO");
    }
  } catch (const index_error &error) {
    std::fprintf(stderr, "set_lookups: %s\n", error.what());
    return 1;
  }
  return 0;
}
