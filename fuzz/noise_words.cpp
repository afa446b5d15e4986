// Fuzz target: the noise-word loader over an arbitrary "noise.wds", checked
// against a plain model: after loading, a word is a noise word exactly when
// one of the first NOISE_MAX_WORDS words of the file, read as UTF-8 as the
// texts are (word_cut.h), equals it with letter case ignored (as
// zero-terminated texts).
//
// Input: the file's bytes.
#include "format/word_cut.h"
#include "fuzz/fuzz_support.h"
#include "indexer/journal.h"
#include "indexer/noise.h"

#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

bool is_white(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// The white-space-delimited words of TEXT.
std::vector<std::string> words_of(std::string_view text) {
  std::vector<std::string> words;
  size_t at = 0;
  while (at < text.size()) {
    while (at < text.size() && is_white(text[at])) ++at;
    size_t start = at;
    while (at < text.size() && !is_white(text[at])) ++at;
    if (at > start) words.emplace_back(text.substr(start, at - start));
  }
  return words;
}

// WORD as a zero-terminated text (cut at its first zero byte), a-z folded.
std::string folded(const std::string &word) {
  std::string f(word.c_str());
  for (char &c : f)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return f;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  fuzz_enter_temp_dir("noise");
  fuzz_quiet();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  std::string_view text(reinterpret_cast<const char *>(data), size);
  fuzz_write_file(NOISE_FILE_NAME, text);
  journal_reset();
  noise_reset();

  std::vector<std::string> words = words_of(text);
  size_t listed = words.size() < static_cast<size_t>(NOISE_MAX_WORDS) ? words.size()
                                                                       : NOISE_MAX_WORDS;
  // The first test of a build loads the list, whatever the word.
  is_rejected_word("X");
  fuzz_check(load_noise_words() == static_cast<int16_t>(listed), "words loaded");

  std::set<std::string> model;
  for (size_t i = 0; i < listed; ++i) model.insert(folded(word_cut_utf8_text(words[i])));
  // Every word of the file is probed, also those past the limit, as given
  // and folded, and with its last character dropped.
  for (const std::string &w : words) {
    std::string probes[] = {w.c_str(), folded(w), std::string(w.c_str()).substr(0, w.size() - 1)};
    for (const std::string &p : probes) {
      bool expected = model.count(folded(p)) != 0;
      fuzz_check(is_noise_word(p.c_str()) == (expected ? 1 : 0), "noise-word look-up");
      int16_t rejected = is_rejected_word(p.c_str());
      bool short_word = std::strlen(p.c_str()) < static_cast<size_t>(NOISE_MIN_WORD_LENGTH) &&
                        !(p[0] >= '0' && p[0] <= '9');
      fuzz_check(rejected == ((short_word || expected) ? 1 : 0), "rejection test");
    }
  }
  return 0;
}
