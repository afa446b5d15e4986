// The noise words beside an index, the field's words, and the query
// answered over one index.
#include "finder/query.h"

#include "finder/block_reader.h"
#include "finder/dotted_parts.h"
#include "finder/text_hits.h"
#include "format/word_cut.h"

#include <cstdio>


std::string query_noise_path(const std::string &dir) {
  return dir.empty() || dir == "." ? std::string(WORD_CUT_NOISE_FILE)
                                   : text_path(dir, WORD_CUT_NOISE_FILE);
}

std::vector<std::string> query_noise_words(const std::string &path) {
  std::vector<std::string> words;
  int64_t size = 0;
  std::string error;
  std::FILE *file = block_open_regular(path, size, error);
  if (file == nullptr) return words;
  std::string word;
  // The end of the file is handled inside the loop, so a last word with no white space after it is
  // still kept.
  for (int c = std::getc(file);; c = std::getc(file)) {
    bool white = c == ' ' || (c >= '\t' && c <= '\r');
    if (c != EOF && !white) {
      word.push_back(static_cast<char>(c));
      continue;
    }
    // read as wordcat reads them in a UTF-8 build
    if (!word.empty()) words.push_back(word_cut_utf8_text(word));
    word.clear();
    if (c == EOF || words.size() == static_cast<size_t>(WORD_CUT_NOISE_MAX)) break;
  }
  std::fclose(file);
  return words;
}

// Only the blank separates words here; a tab stays inside its word. With OPEN_END, "red  app"
// gives "red" and "app*", while "red app." gives "red" and "app." unchanged.
std::vector<std::string> query_field_words(const std::string &text, bool open_end) {
  constexpr char prefix_mark = '*';
  std::vector<std::string> words;
  size_t at = 0;
  while (at < text.size()) {
    size_t start = text.find_first_not_of(' ', at);
    if (start == std::string::npos) break;
    size_t end = text.find(' ', start);
    if (end == std::string::npos) end = text.size();
    words.push_back(text.substr(start, end - start));
    at = end;
  }
  if (open_end && !words.empty() && word_cut_ends_in_word_char(words.back())) {
    words.back() += prefix_mark;
  }
  return words;
}


std::string query_unheld_note(const std::string &piece) {
  return "no document holds '" + piece + "'";
}

// Builds the same plan as a look-up does, but against an empty index_set, so the notes agree with
// those of query_look_up.
bool query_check(const query_node &tree, const query_setting &setting,
                 std::vector<std::string> &notes) {
  return query_plan_notes(tree, setting, notes);
}

query_answer query_look_up(index_set &index, const query_node &tree, query_setting setting) {
  // A DOTTED function set by the caller is kept. SETTING is a copy, so the one added here, which
  // holds INDEX by reference, does not reach the caller's setting.
  if (!setting.dotted && dotted_parts_known(index)) {
    setting.dotted = [&index](const lookup_query &piece) { return dotted_entries(index, piece); };
  }
  return query_evaluate(index, tree, setting);
}
