// Query words cut into pieces, the pieces wordcat never indexes left out
// with their notes.
#include "finder/query.h"

#include "finder/block_reader.h"
#include "finder/text_hits.h"
#include "format/word_cut.h"

#include <cstdio>

namespace {

bool is_noise(const std::vector<std::string> &noise, const std::string &word) {
  for (const std::string &n : noise) {
    if (word_cut_compare_nocase(word.c_str(), n.c_str()) == 0) return true;
  }
  return false;
}

// The typed word a note names: the piece alone when it is the whole word,
// else the piece and the word it was cut from.
std::string named(const std::string &typed, const lookup_query &piece, size_t pieces) {
  std::string folded = word_cut_utf8_text(typed);
  for (char &c : folded) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  if (pieces == 1 && folded == piece.key) return "'" + typed + "'";
  return "'" + piece.key + "' of '" + typed + "'";
}

}  // namespace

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

std::vector<lookup_term> query_terms(const std::vector<std::string> &typed,
                                     const std::vector<std::string> &noise,
                                     const std::string &noise_path,
                                     std::vector<std::string> &notes) {
  std::vector<lookup_term> terms;
  for (const std::string &word : typed) {
    std::vector<lookup_query> pieces = lookup_cut(word);
    if (pieces.empty()) {
      notes.push_back("'" + word + "' is left out: wordcat takes no word out of it");
      continue;
    }
    lookup_term term;
    for (const lookup_query &piece : pieces) {
      if (!piece.prefix &&
          word_cut_too_short(piece.key.c_str(), static_cast<int>(piece.key.size()))) {
        notes.push_back(named(word, piece, pieces.size()) +
                        " is left out: wordcat indexes no word shorter than " +
                        std::to_string(WORD_CUT_MIN_LENGTH) +
                        " characters that does not begin with a digit");
      } else if (!piece.prefix && is_noise(noise, piece.key)) {
        notes.push_back(named(word, piece, pieces.size()) + " is left out: it is a noise word of " +
                        noise_path);
      } else {
        term.push_back(piece);
      }
    }
    if (!term.empty()) terms.push_back(std::move(term));
  }
  return terms;
}

std::string query_unheld_note(const std::string &piece) {
  return "no document holds '" + piece + "'";
}
