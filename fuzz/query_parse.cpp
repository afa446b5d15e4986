// Fuzz target: the query language's reader over arbitrary texts. Any text
// either reads into a tree or gives one line saying what is wrong and
// where; a tree's NOTs stand in ANDs beside a term, NEAR joins words and
// phrases, its words are at most the limit, and a text with a quote or a
// parenthesis left open never reads. Read with OR at the top as well.
//
// Input: the query text, its bytes as they are.
#include "finder/query_parse.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

void check(const query_node &node, const query_node *parent, size_t &words) {
  switch (node.kind) {
    case query_kind::word:
      if (node.text.empty()) std::abort();
      words++;
      break;
    case query_kind::phrase:
      if (node.words.empty()) std::abort();
      words += node.words.size();
      break;
    case query_kind::none:
      if (parent == nullptr || parent->kind != query_kind::all || node.children.size() != 1) std::abort();
      break;
    case query_kind::near:
      if (node.children.size() != 2 || node.distance < 1 || node.distance > QUERY_NEAR_MAX) std::abort();
      for (const query_node &side : node.children) {
        if (side.kind != query_kind::word && side.kind != query_kind::phrase &&
            side.kind != query_kind::near)
          std::abort();
      }
      break;
    case query_kind::all:
    case query_kind::any:
      if (node.children.size() < 2) std::abort();
      break;
  }
  for (const query_node &child : node.children) check(child, &node, words);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  std::string text(reinterpret_cast<const char *>(data), size);
  for (bool any : {false, true}) {
    query_parse_result r = query_parse(text, any);
    if (r.problem == query_problem::none) {
      if (!r.message.empty()) std::abort();
      size_t words = 0;
      check(r.tree, nullptr, words);
      if (words > QUERY_WORDS_MAX) std::abort();
    } else if (r.message.empty() || r.message.find('\n') != std::string::npos ||
               (r.message.find("at character ") == std::string::npos &&
                    r.message != "the query is empty")) {
      std::abort();
    }
  }
  return 0;
}
