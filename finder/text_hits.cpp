// Opening texts, and placing hits in them with wordcat's scanner.
#include "finder/text_hits.h"

#include "finder/block_reader.h"
#include "format/text_bytes.h"
#include "format/word_cut.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace {

// How far before a unit the scanner looks for a place to start between
// words.
constexpr int64_t SYNC_REACH = 1024;
// Hits closer than this to the last word cut are reached by scanning on.
constexpr int64_t SCAN_ON_REACH = 4096;
// Bytes read at a time around the units of hits, and from the held position.
constexpr size_t NEAR_READ = 4096;
constexpr size_t FAR_READ = 65536;
// Bytes kept before the next byte when a block is read, for give-backs.
constexpr size_t KEEP_BEHIND = 64;

// A file's modification time, in whole seconds: a text copied or checked
// out with its index, a moment after it, is not taken for changed.
int64_t modification_time(const struct stat &st) { return static_cast<int64_t>(st.st_mtime); }

bool white_or_control(unsigned char c) {
  return (word_class_of(c) & (WORD_CLASS_WHITE | WORD_CLASS_CONTROL)) != 0;
}

}  // namespace

bool text_ends_any_word(unsigned char c, std::string_view marker) {
  if (marker.find(static_cast<char>(c)) != std::string_view::npos) return false;
  if (c == ' ') return true;
  return (word_class_of(c) & WORD_CLASS_PUNCT) != 0 && (word_class_of(c) & WORD_CLASS_WORD) == 0 &&
         c != '.' && c != '-';
}

bool text_open(const std::string &path, text_file &file, std::string &error) {
  text_close(file);
  int64_t size = 0;
  std::FILE *stream = block_open_regular(path, size, error);
  if (stream == nullptr) return false;
  struct stat st;
  if (fstat(fileno(stream), &st) != 0) {
    error = std::strerror(errno);
    std::fclose(stream);
    return false;
  }
  file.stream = stream;
  file.size = size;
  file.modified = modification_time(st);
  return true;
}

void text_close(text_file &file) {
  if (file.stream != nullptr) std::fclose(file.stream);
  file = text_file{};
}

int64_t text_index_time(const index_set &index) {
  struct stat st;
  if (index.alp.stream == nullptr || fstat(fileno(index.alp.stream), &st) != 0) return -1;
  return modification_time(st);
}

bool text_newer_than_index(const text_file &file, int64_t index_time) {
  return index_time >= 0 && file.modified > index_time;
}

namespace {

// The bytes of the text from a place where the scanner is between words:
// read in blocks, a byte given back only within wordcat's read block, as
// wordcat's reader gives it back.
struct text_bytes {
  std::FILE *text;
  size_t read_size;
  std::string bytes;
  int64_t base = 0;      // offset of bytes[0]
  size_t count = 0;      // bytes held
  size_t next = 0;       // the next byte to take
  bool ended = false;    // the last take found the end
  int64_t position = 0;  // offset of the byte taken last
  int64_t block = 0;     // start of wordcat's read block of the furthest byte taken

  // Starts at the last place within SYNC_REACH before TARGET where the
  // scanner is surely between words (the start of the text counts), or
  // SYNC_REACH before TARGET when the bytes show none.
  text_bytes(std::FILE *file, int64_t target, size_t size, std::string_view marker)
      : text(file), read_size(size) {
    base = std::max<int64_t>(0, target - SYNC_REACH);
    bytes.assign(static_cast<size_t>(target - base) + read_size, '\0');
    if (std::fseek(text, static_cast<long>(base), SEEK_SET) != 0) {
      bytes.clear();
      return;
    }
    count = std::fread(bytes.data(), 1, bytes.size(), text);
    size_t at = std::min(static_cast<size_t>(target - base), count);
    size_t start = 0;
    for (size_t i = at; i > 0; i--) {
      bool before_known = i >= 2 || base + static_cast<int64_t>(i) == 1;
      if (before_known && text_ends_any_word(static_cast<unsigned char>(bytes[i - 1]), marker) &&
          (i < 2 || !white_or_control(static_cast<unsigned char>(bytes[i - 2])))) {
        start = i;
        break;
      }
    }
    next = start;
    int64_t from = base + static_cast<int64_t>(start);
    position = from > 0 ? from - 1 : 0;
  }

  int take() {
    if (next == count && !refill()) {
      ended = true;
      return WORD_CUT_END;
    }
    ended = false;
    position = base + static_cast<int64_t>(next);
    block = std::max(block, position - position % WORD_CUT_READ_BLOCK);
    return static_cast<unsigned char>(bytes[next++]);
  }
  // wordcat's reader has the block of the furthest byte taken, and gives
  // back no byte before it.
  void give_back() {
    if (!ended && next > 0 && base + static_cast<int64_t>(next) > block) next--;
  }
  bool refill() {
    size_t keep = std::min(KEEP_BEHIND, count);
    std::memmove(bytes.data(), bytes.data() + (count - keep), keep);
    base += static_cast<int64_t>(count - keep);
    bytes.resize(keep + read_size);
    if (std::fseek(text, static_cast<long>(base + static_cast<int64_t>(keep)), SEEK_SET) != 0) {
      return false;
    }
    size_t got = std::fread(bytes.data() + keep, 1, read_size, text);
    count = keep + got;
    next = keep;
    return got > 0;
  }
};

}  // namespace

// The text as word_cut_next takes it: its bytes read as UTF-8, as wordcat
// reads a text, each byte at the offset of its character's first byte.
struct text_hits::scan {
  text_bytes bytes;
  word_cut_utf8_cursor<text_bytes, int64_t> reading;

  scan(std::FILE *file, int64_t target, size_t size, text_hits &hits)
      : bytes(file, target, size, hits.marker_), reading(bytes) {}
};

text_hits::text_hits(std::FILE *text, int64_t size, std::string_view marker,
                     const std::vector<std::string> &words)
    : text_(text), size_(size), marker_(marker.substr(0, WORD_CUT_MAX)), held_(words.size()) {
  for (size_t i = 0; i < words.size(); i++) {
    if (words[i].empty()) continue;
    entries_.emplace(std::string(index_word_of_entry(words[i])), static_cast<uint32_t>(i));
  }
}

text_hits::~text_hits() = default;

void text_hits::stop_when(std::function<bool()> stop) { stop_ = std::move(stop); }

bool text_hits::stopped() const { return stopped_; }

bool text_hits::cut(scan &from, cut_word &word) {
  char text[WORD_CUT_MAX + 1];
  int64_t position = 0;
  int length = 0;
  auto any = [](const char *, int) { return true; };
  const auto *marker = reinterpret_cast<const unsigned char *>(marker_.data());
  if (!word_cut_next(from.reading, marker, static_cast<int>(marker_.size()), text, &position, &length,
                     any)) {
    return false;
  }
  auto found = entries_.find(std::string(text, static_cast<size_t>(length)));
  word.entry = found == entries_.end() ? UINT32_MAX : found->second;
  word.position = position;
  word.start = from.reading.word_start;
  return true;
}

int64_t text_hits::place(const lookup_hit &hit) {
  uint32_t occurrence = 0;
  if (hit.position == last_position_ && hit.word == last_word_) occurrence = last_occurrence_ + 1;
  last_position_ = hit.position;
  last_word_ = hit.word;
  last_occurrence_ = occurrence;
  stopped_ = false;
  if (hit.word >= held_.size()) return -1;
  if (size_ >= 0 && hit.position >= size_) return -1;  // the text is shorter than the index says
  return hit.position == INDEX_POSITION_HELD ? place_held(hit) : place_near(hit, occurrence);
}

int64_t text_hits::place_near(const lookup_hit &hit, uint32_t occurrence) {
  const int64_t unit = hit.position, unit_end = unit + INDEX_POSITION_UNIT;
  bool scan_on = near_ != nullptr && unit >= near_unit_ && unit - near_last_ <= SCAN_ON_REACH;
  if (!scan_on) {
    near_ = std::make_unique<scan>(text_, unit, NEAR_READ, *this);
    recent_.clear();
    near_over_ = false;
    near_last_ = near_->reading.position;
  }
  near_unit_ = unit;
  recent_.erase(recent_.begin(),
                std::find_if(recent_.begin(), recent_.end(),
                             [&](const cut_word &word) { return word.position >= unit; }));
  // Up to the first word past the unit, which a later unit may want.
  while (!near_over_ && near_last_ < unit_end) {
    cut_word word{};
    if (!cut(*near_, word)) {
      near_over_ = true;
      break;
    }
    near_last_ = word.position;
    if (word.position >= unit) recent_.push_back(word);
  }
  uint32_t seen = 0;
  for (const cut_word &word : recent_) {
    if (word.position >= unit_end) break;
    if (word.entry != hit.word) continue;
    if (seen++ == occurrence) return word.start;
  }
  return -1;
}

int64_t text_hits::place_held(const lookup_hit &hit) {
  if (size_ >= 0 && size_ <= INDEX_POSITION_HELD) return -1;
  if (far_ == nullptr) far_ = std::make_unique<scan>(text_, INDEX_POSITION_HELD, FAR_READ, *this);
  std::vector<int64_t> &found = held_[hit.word];
  int64_t asked_at = far_->bytes.base;
  while (found.size() <= hit.held_rank && !far_over_) {
    // Between words, once a block was read: a stop here leaves the scan to
    // go on from this word later.
    if (far_->bytes.base != asked_at && stop_) {
      asked_at = far_->bytes.base;
      if (stop_()) {
        stopped_ = true;
        return -1;
      }
    }
    cut_word word{};
    if (!cut(*far_, word)) {
      far_over_ = true;
      break;
    }
    if (word.entry != UINT32_MAX && word.position >= INDEX_POSITION_HELD) {
      held_[word.entry].push_back(word.start);
    }
  }
  return hit.held_rank < found.size() ? found[hit.held_rank] : -1;
}

std::string text_path(const std::string &dir, const std::string &path) {
  if (dir.empty() || dir == "." || path.empty() || path.front() == '/') return path;
  return dir.back() == '/' ? dir + path : dir + "/" + path;
}

namespace {

constexpr unsigned char CONTROL_LAST = 31;
constexpr unsigned char DELETE_BYTE = 127;
// Bytes read at a time to count lines.
constexpr size_t COUNT_BLOCK = 65536;

}  // namespace

bool text_line_stretch(std::FILE *text, int64_t anchor, int64_t before, int64_t after,
                       std::string &line, int64_t &start) {
  if (anchor < 0) return false;
  int64_t from = anchor > before ? anchor - before : 0;
  std::string bytes(static_cast<size_t>(anchor - from + after), '\0');
  if (std::fseek(text, static_cast<long>(from), SEEK_SET) != 0) return false;
  bytes.resize(std::fread(bytes.data(), 1, bytes.size(), text));
  size_t at = static_cast<size_t>(anchor - from);
  if (at >= bytes.size()) return false;
  size_t begin = at;
  while (begin > 0 && !text_line_end(bytes[begin - 1])) begin--;
  size_t end = at;
  while (end < bytes.size() && !text_line_end(bytes[end])) end++;
  line = bytes.substr(begin, end - begin);
  start = from + static_cast<int64_t>(begin);
  return true;
}

std::string text_line_at(std::FILE *text, int64_t anchor) {
  std::string line;
  int64_t start = 0;
  if (!text_line_stretch(text, anchor, TEXT_LINE_REACH, TEXT_LINE_REACH, line, start)) return "";
  for (char &c : line) {
    unsigned char b = static_cast<unsigned char>(c);
    if (b <= CONTROL_LAST || b == DELETE_BYTE) c = ' ';
  }
  size_t lead = line.find_first_not_of(' ');
  if (lead == std::string::npos) return "";
  line.erase(0, lead);
  line.erase(line.find_last_not_of(' ') + 1);
  return line;
}

int64_t text_lines::line_of(int64_t offset, const std::function<bool()> &stop) {
  stopped_ = false;
  if (offset < at_) {
    at_ = 0;
    line_ends_ = 0;
    line_start_ = 0;
  }
  char block[COUNT_BLOCK];
  while (at_ < offset) {
    if (stop && stop()) {
      stopped_ = true;
      return -1;
    }
    if (std::fseek(text_, static_cast<long>(at_), SEEK_SET) != 0) return -1;
    size_t wanted = static_cast<size_t>(std::min<int64_t>(offset - at_, sizeof block));
    size_t got = std::fread(block, 1, wanted, text_);
    if (got == 0) return -1;
    for (const char *p = block, *end = block + got;
         (p = static_cast<const char *>(std::memchr(p, '\n', static_cast<size_t>(end - p))));
         p++) {
      line_ends_++;
      line_start_ = at_ + (p - block) + 1;
    }
    at_ += static_cast<int64_t>(got);
  }
  return line_ends_ + 1;
}

bool text_reading::open(const std::string &path, std::string_view marker,
                        const std::vector<std::string> &words, std::string &error) {
  close();
  if (!text_open(path, file_, error)) return false;
  path_ = path;
  hits_ = std::make_unique<text_hits>(file_.stream, file_.size, marker, words);
  lines_ = std::make_unique<text_lines>(file_.stream);
  return true;
}

void text_reading::close() {
  hits_.reset();
  lines_.reset();
  text_close(file_);
  path_.clear();
}

bool text_reading::place_all(const std::vector<lookup_hit> &hits, int64_t index_time,
                             std::vector<int64_t> &offsets) {
  offsets.clear();
  bool same = !text_newer_than_index(file_, index_time);
  for (const lookup_hit &hit : hits) {
    // a phrase's place is known: the look-up read the text there
    offsets.push_back(hit.offset >= 0 ? hit.offset : hits_->place(hit));
    if (offsets.back() < 0) same = false;
  }
  return same;
}

void text_reading::number_all(const std::vector<int64_t> &offsets, std::vector<int64_t> &numbers,
                              std::vector<int64_t> &columns) {
  std::vector<size_t> order;
  for (size_t i = 0; i < offsets.size(); i++) {
    if (offsets[i] >= 0) order.push_back(i);
  }
  std::stable_sort(order.begin(), order.end(),
                   [&](size_t a, size_t b) { return offsets[a] < offsets[b]; });
  numbers.assign(offsets.size(), -1);
  columns.assign(offsets.size(), -1);
  for (size_t i : order) {
    numbers[i] = lines_->line_of(offsets[i]);
    if (numbers[i] > 0) columns[i] = lines_->column_of(offsets[i]);
  }
}

struct text_words::reader {
  text_bytes bytes;
  word_cut_utf8_cursor<text_bytes, int64_t> reading;

  reader(std::FILE *file, std::string_view marker, int64_t from, size_t read)
      : bytes(file, from, read > 0 ? read : from > 0 ? NEAR_READ : FAR_READ, marker),
        reading(bytes) {}
};

text_words::text_words(std::FILE *text, std::string_view marker, int64_t from, size_t read)
    : marker_(marker.substr(0, WORD_CUT_MAX)) {
  reader_ = std::make_unique<reader>(text, marker_, from, read);
}

text_words::~text_words() = default;

bool text_words::next(std::string &word, int64_t &position, int64_t &start) {
  char text[WORD_CUT_MAX + 1];
  int length = 0;
  auto any = [](const char *, int) { return true; };
  const auto *marker = reinterpret_cast<const unsigned char *>(marker_.data());
  if (!word_cut_next(reader_->reading, marker, static_cast<int>(marker_.size()), text, &position,
                     &length, any)) {
    return false;
  }
  word.assign(text, static_cast<size_t>(length));
  start = reader_->reading.word_start;
  return true;
}

int64_t text_words::reached() const {
  return reader_->bytes.base + static_cast<int64_t>(reader_->bytes.count);
}

bool text_words::between_characters() const {
  return reader_->reading.replay == 0 && reader_->reading.queue_next == reader_->reading.queue_count;
}

int64_t text_words::next_offset() const {
  return reader_->bytes.base + static_cast<int64_t>(reader_->bytes.next);
}
