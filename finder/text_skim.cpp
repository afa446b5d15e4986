// A text's words from its start, passing over stretches where none of a
// few words may begin.
#include "finder/text_skim.h"

#include "finder/text_hits.h"
#include "format/word_cut.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <unistd.h>

namespace {

// Bytes the search for a place reads at a time, at first and at most.
constexpr size_t LOOK_FIRST = 4096;
constexpr size_t LOOK_MOST = 262144;
// Bytes past a stretch's end a new start in it reads at first.
constexpr size_t STRETCH_PAST = 128;
// A place to start again at less than this far ahead is read on to.
constexpr int64_t PASS_LEAST = 128;

ssize_t read_at(int fd, unsigned char *into, size_t size, int64_t offset) {
  for (;;) {
    ssize_t got = ::pread(fd, into, size, static_cast<off_t>(offset));
    if (got >= 0 || errno != EINTR) return got;
  }
}

unsigned char upper(unsigned char c) { return c >= 'a' && c <= 'z' ? static_cast<unsigned char>(c - 'a' + 'A') : c; }

}  // namespace

text_skim::text_skim(std::FILE *text, const places &looked_for)
    : text_(text), places_(&looked_for) {
  words_ = std::make_unique<text_words>(text_, places_->marker_);
}

text_skim::text_skim(std::FILE *text, std::string_view marker, const places *looked_for, int64_t from,
                     size_t read, int64_t until)
    : text_(text), places_(looked_for), until_(until), read_(read) {
  words_ = std::make_unique<text_words>(text_, marker, from, read);
}

text_skim::places::places(std::string_view marker, const std::vector<std::string> &keys)
    : marker_(marker.substr(0, WORD_CUT_MAX)), keys_(keys) {
  if (!marker_.empty()) {
    unsigned char first = static_cast<unsigned char>(marker_[0]);
    // a marker of letters is cut as a word; one that begins with a mark
    // is checked from that mark on
    if (word_class_of(first) & WORD_CLASS_ALNUM) {
      std::string as_word;
      for (char c : marker_) as_word.push_back(static_cast<char>(upper(static_cast<unsigned char>(c))));
      if (as_word == marker_) keys_.push_back(as_word);
    } else {
      marker_mark_ = true;
      starts_[first] = true;
    }
  }
  for (int b = 0x80; b < 256; b++) starts_[b] = true;
  starts_[static_cast<unsigned char>('-')] = true;
  for (const std::string &key : keys_) {
    if (key.empty()) continue;
    unsigned char first = static_cast<unsigned char>(key[0]);
    starts_[first] = true;
    if (first >= 'A' && first <= 'Z') starts_[first - 'A' + 'a'] = true;
  }
  // the pairs of bytes a place may begin with, for the search's first look
  auto both = [](unsigned char c) {
    std::vector<unsigned char> cases{c};
    if (c >= 'A' && c <= 'Z') cases.push_back(static_cast<unsigned char>(c - 'A' + 'a'));
    return cases;
  };
  // (each first byte's 256 pairs are four words of the table)
  for (int b0 = 0x80; b0 < 256; b0++) std::fill(pairs_ + b0 * 4, pairs_ + b0 * 4 + 4, ~uint64_t{0});
  if (marker_mark_) {
    int b0 = static_cast<unsigned char>(marker_[0]);
    std::fill(pairs_ + b0 * 4, pairs_ + b0 * 4 + 4, ~uint64_t{0});
  }
  for (int b1 = 0; b1 < 256; b1++) {
    if (word_class_of(b1) & WORD_CLASS_CONTROL) mark_pair('-' << 8 | b1);
  }
  for (const std::string &key : keys_) tail_ = std::max(tail_, key.size());
  for (const std::string &key : keys_) {
    if (key.empty()) continue;
    for (unsigned char b0 : both(static_cast<unsigned char>(key[0]))) {
      for (int b1 = 0; b1 < 256; b1++) {
        if (key.size() < 2 || upper(static_cast<unsigned char>(b1)) == static_cast<unsigned char>(key[1])) {
          mark_pair(b0 << 8 | b1);
        }
      }
    }
  }
  for (int b = 0; b < 256; b++) {
    ends_word_[b] = text_ends_any_word(static_cast<unsigned char>(b), marker_);
    white_[b] = (word_class_of(b) & (WORD_CLASS_WHITE | WORD_CLASS_CONTROL)) != 0;
  }
}

text_skim::~text_skim() = default;

bool text_skim::worth_it(const std::vector<std::string> &keys) {
  return !keys.empty() && std::all_of(keys.begin(), keys.end(), [](const std::string &k) { return k.size() >= 3; });
}

bool text_skim::next(std::string &word, int64_t &position, int64_t &start) {
  return words_->next(word, position, start);
}

int64_t text_skim::reached() const { return std::max(passed_to_, words_->reached()); }

bool text_skim::places::hot_at(const unsigned char *p, size_t available, bool at_end) const {
  unsigned char b = p[0];
  if (b >= 0x80) {
    // a character read as letters, or a mark a word goes on across; not
    // one read as a blank or as a letter of no ASCII reading, nor a byte
    // that starts no character (each drops the word it meets)
    uint32_t cp = 0;
    int length = word_cut_utf8_sequence(p, static_cast<int>(std::min<size_t>(available, 4)), &cp);
    if (length < 0) return !at_end;  // cannot tell yet: looked at as if it were
    if (length == 0) return false;
    uint32_t reading = word_cut_char_reading(cp);
    int bytes = static_cast<int>(reading >> 24);
    if (bytes == 0) return true;
    for (int k = 0; k < bytes; k++) {
      if (word_class_of(static_cast<unsigned char>(reading >> (8 * k))) & WORD_CLASS_WORD) return true;
    }
    return false;
  }
  if (b == '-') {
    // (the end right after it joins nothing)
    return available >= 2 ? (word_class_of(p[1]) & WORD_CLASS_CONTROL) != 0 : !at_end;
  }
  if (marker_mark_ && b == static_cast<unsigned char>(marker_[0])) return true;
  for (const std::string &key : keys_) {
    if (key.empty() || upper(b) != static_cast<unsigned char>(key[0])) continue;
    if (available < key.size()) {
      if (!at_end) return true;  // cannot tell: looked at as if it were
      continue;
    }
    bool same = true;
    for (size_t i = 1; i < key.size() && same; i++) same = upper(p[i]) == static_cast<unsigned char>(key[i]);
    if (same) return true;
  }
  return false;
}

void text_skim::find_place(int64_t from) {
  // bytes past each one looked at that tell whether it is a place (a key,
  // a character of four bytes)
  const places &k = *places_;
  const size_t tail = k.tail_;
  hot_ = INT64_MAX;
  restart_ = -1;
  int64_t at = from;
  size_t look = LOOK_FIRST;
  for (;;) {
    // the bytes read before serve while they reach TAIL past AT
    int64_t held_to = look_base_ + static_cast<int64_t>(look_held_);
    bool held = at >= look_base_ && (look_end_ ? at <= held_to : at + static_cast<int64_t>(tail) < held_to);
    if (!held) {
      // (within a stretch, no further than its end)
      if (until_ != INT64_MAX) look = std::min<size_t>(look, static_cast<size_t>(std::max<int64_t>(until_ - at, 1)));
      if (look_.size() < look + tail) look_.resize(look + tail);
      ssize_t got = read_at(fileno(text_), look_.data(), look + tail, at);
      look_base_ = at;
      look_held_ = got > 0 ? static_cast<size_t>(got) : 0;
      look_end_ = look_held_ < look + tail;
      look = std::min(look * 2, LOOK_MOST);
    }
    bool at_end = look_end_;
    size_t upto = at_end ? look_held_ : look_held_ - tail;
    const unsigned char *bytes = look_.data();
    size_t first = static_cast<size_t>(at - look_base_);
    for (size_t i = first; i < upto; i++) {
      // (every byte but the last of the text has one after it)
      if (i + 1 < look_held_ ? !k.pair_marked(bytes[i] << 8 | bytes[i + 1]) : !k.starts_[bytes[i]]) continue;
      if (!k.hot_at(bytes + i, look_held_ - i, at_end)) continue;
      if (look_base_ + static_cast<int64_t>(i) >= until_) return;
      hot_ = look_base_ + static_cast<int64_t>(i);
      passed_to_ = std::max(passed_to_, hot_);
      // the last byte before it that ends any word, after an ASCII byte
      // that is no white space or control byte, both from FROM on (a
      // byte not looked for is ASCII)
      size_t lowest = static_cast<size_t>(std::max(from, look_base_) - look_base_);
      for (size_t j = i; j > lowest + 1; j--) {
        unsigned char before = bytes[j - 2];
        if (k.ends_word_[bytes[j - 1]] && before < 0x80 && !k.white_[before]) {
          restart_ = look_base_ + static_cast<int64_t>(j);
          break;
        }
      }
      return;
    }
    at = look_base_ + static_cast<int64_t>(upto);
    passed_to_ = std::max(passed_to_, at);
    if (at_end || at >= until_) return;
  }
}

text_skim::passed text_skim::pass_over() {
  if (places_ == nullptr || !words_->between_characters()) return passed::none;
  int64_t from = words_->next_offset();
  if (hot_ < from) find_place(from);
  if (hot_ == INT64_MAX) return passed::the_end;
  if (restart_ < from + PASS_LEAST) return passed::none;
  // (a blank or a mark before it, after a byte that is neither: the
  // words' reader starts right there)
  // (in a stretch, its rest and a word past it at a time)
  size_t read = read_ == 0 ? 0 : static_cast<size_t>(std::max<int64_t>(until_ - restart_, 0)) + STRETCH_PAST;
  words_ = std::make_unique<text_words>(text_, places_->marker_, restart_, read);
  return passed::some;
}
