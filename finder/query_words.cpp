// Query words cut into pieces, the pieces wordcat never indexes left out
// with their notes.
#include "finder/query_words.h"

#include "format/word_cut.h"

namespace {

// A linear scan of the whole list that ignores case, so NOISE needs no particular order; an empty
// list makes no word noise.
bool is_noise(const std::vector<std::string> &noise, const std::string &word) {
  for (const std::string &n : noise) {
    if (word_cut_compare_nocase(word.c_str(), n.c_str()) == 0) return true;
  }
  return false;
}

// TYPED as the scanner reads and folds it.
std::string folded_word(const std::string &typed) {
  std::string folded = word_cut_utf8_text(typed);
  for (char &c : folded) {
    // Only ASCII a to z is folded and other bytes stay as they are, so the result can be compared
    // with the upper-case keys of the pieces.
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return folded;
}

// The typed word a note names: the piece alone when it is the whole word,
// else the piece and the word it was cut from.
std::string named(const std::string &typed, const lookup_query &piece, size_t pieces) {
  std::string folded = folded_word(typed);
  // A typed 'the' with the single piece THE is named 'the'; a typed '(the)' giving that same piece
  // is named 'THE' of '(the)', since the folded text differs from the key.
  if (pieces == 1 && folded == piece.key) return "'" + typed + "'";
  return "'" + piece.key + "' of '" + typed + "'";
}

}  // namespace

query_piece_rule query_piece_rule_of(const lookup_query &piece,
                                     const std::vector<std::string> &noise) {
  // This comes first because a prefix stands for longer words too, so neither its own length nor
  // the noise list can rule it out.
  if (piece.prefix) return query_piece_rule::indexed;
  if (word_cut_too_short(piece.key.c_str(), static_cast<int>(piece.key.size())))
    return query_piece_rule::too_short;
  // Tested after the length, so a noise word that is also too short is reported as too short.
  if (is_noise(noise, piece.key)) return query_piece_rule::noise;
  return query_piece_rule::indexed;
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
    std::string folded = folded_word(word);
    for (size_t p = 0; p < pieces.size(); p++) {
      const lookup_query &piece = pieces[p];
      // Finding both keys side by side in the folded word shows that the length limit parted them,
      // not a separator. 'internationalization' gives INTERNATIONALIZATI and ON; ON is too short,
      // so the note names the part kept.
      bool cut_after = p + 1 < pieces.size() &&
                       piece.key.size() == static_cast<size_t>(WORD_CUT_SPLIT) &&
                       folded.find(piece.key + pieces[p + 1].key) != std::string::npos &&
                       query_piece_rule_of(pieces[p + 1], noise) != query_piece_rule::indexed;
      bool rest_of_cut = p > 0 && pieces[p - 1].key.size() == static_cast<size_t>(WORD_CUT_SPLIT) &&
                         folded.find(pieces[p - 1].key + piece.key) != std::string::npos;
      if (cut_after) {
        notes.push_back("'" + word + "' is kept as '" + piece.key + "': wordcat cuts a word after " +
                        std::to_string(WORD_CUT_SPLIT) + " characters");
      }
      query_piece_rule rule = query_piece_rule_of(piece, noise);
      // The note on the piece before has already told of this rest, here ON, so it goes without a
      // second one. A rest that may be indexed stays in the term.
      if (rule != query_piece_rule::indexed && rest_of_cut) continue;
      if (rule == query_piece_rule::too_short) {
        notes.push_back(named(word, piece, pieces.size()) +
                        " is left out: wordcat indexes no word shorter than " +
                        std::to_string(WORD_CUT_MIN_LENGTH) +
                        " characters that does not begin with a digit");
      } else if (rule == query_piece_rule::noise) {
        notes.push_back(named(word, piece, pieces.size()) + " is left out: it is a noise word of " +
                        noise_path);
      } else {
        term.push_back(piece);
      }
    }
    // A word whose pieces were all left out adds no term, so the terms may be fewer than the typed
    // words and their indices need not match.
    if (!term.empty()) terms.push_back(std::move(term));
  }
  return terms;
}
