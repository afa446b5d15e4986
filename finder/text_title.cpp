// Titles read from the texts where their documents start.
#include "finder/text_title.h"

#include "finder/text_hits.h"
#include "format/fd_io.h"
#include "format/text_bytes.h"

#include <algorithm>
#include <memory>
#include <string>

namespace {

constexpr unsigned char CONTROL_LAST = 31;
constexpr unsigned char DELETE_BYTE = 127;
// How far past the start a title is looked for: the start's stretch, the
// marker, blank lines after it and the title line itself.
constexpr size_t TITLE_REACH = INDEX_POSITION_UNIT + 1 + 64 + 512 + TEXT_TITLE_MAX;

unsigned char fold(unsigned char c) { return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c; }

bool is_blank(char c) {
  unsigned char b = static_cast<unsigned char>(c);
  return b == ' ' || (b <= CONTROL_LAST && !text_line_end(c)) || b == DELETE_BYTE;
}

// MARKER stands at AT in BYTES as wordcat would see it there: byte for
// byte, letters folded when the marker is a word, and then not followed by
// more of that word.
bool marker_at(const std::string &bytes, size_t at, std::string_view marker) {
  if (at + marker.size() > bytes.size()) return false;
  bool word = is_ascii_alnum(marker.front());
  for (size_t i = 0; i < marker.size(); i++) {
    unsigned char c = static_cast<unsigned char>(bytes[at + i]);
    if ((word ? fold(c) : c) != static_cast<unsigned char>(marker[i])) return false;
  }
  size_t after = at + marker.size();
  return !word || after == bytes.size() || !is_ascii_alnum(bytes[after]);
}

// The line of BYTES from AT to its end, as a title: control bytes blanked,
// blanks trimmed, at most TEXT_TITLE_MAX bytes.
std::string title_line(const std::string &bytes, size_t at) {
  size_t end = at;
  while (end < bytes.size() && !text_line_end(bytes[end]) && end - at < TEXT_TITLE_MAX) {
    end++;
  }
  std::string line = bytes.substr(at, end - at);
  for (char &c : line) {
    if (is_blank(c)) c = ' ';
  }
  size_t lead = line.find_first_not_of(' ');
  if (lead == std::string::npos) return "";
  line.erase(0, lead);
  line.erase(line.find_last_not_of(' ') + 1);
  return line;
}

// Where the bytes a title is looked for in begin, for a document that
// starts at START: the start of the line that holds START at the latest, so
// that a document's own first line is whole.
int64_t window_start(int64_t start) {
  constexpr int64_t back_reach = TEXT_TITLE_MAX;
  return start > back_reach ? start - back_reach : 0;
}

size_t window_size(int64_t start) {
  return static_cast<size_t>(start - window_start(start)) + TITLE_REACH;
}

// The title in BYTES, the text from byte FROM on (window_start of START),
// as text_title_at describes it.
std::string title_in(std::string &bytes, int64_t from, int64_t start, bool after_marker,
                     std::string_view marker) {
  size_t eot = bytes.find(TEXT_END_OF_FILE);
  if (eot != std::string::npos) bytes.resize(eot);

  // The first word (or the marker) begins just after the byte the position
  // was taken at, or at the position itself at the start of the file.
  size_t first = static_cast<size_t>(start - from) + (start > 0 ? 1 : 0);
  size_t last = static_cast<size_t>(start - from) + INDEX_POSITION_UNIT;
  if (last >= bytes.size()) last = bytes.size() == 0 ? 0 : bytes.size() - 1;
  if (first >= bytes.size()) return "";
  size_t anchor = first;
  bool placed = false;
  if (!after_marker && !marker.empty()) {
    // A file's first document may begin with the marker as its first word.
    size_t at = first;
    while (at <= last && (is_blank(bytes[at]) || text_line_break(bytes[at]))) at++;
    after_marker = at <= last && marker_at(bytes, at, marker);
    if (after_marker) {
      anchor = at;
      placed = true;
    }
  }
  for (size_t at = first; at <= last && !placed; at++) {
    if (after_marker ? marker_at(bytes, at, marker)
                     : is_ascii_alnum(bytes[at])) {
      anchor = at;
      placed = true;
    }
  }
  if (!placed) return "";
  if (!after_marker) {
    size_t begin = anchor;
    while (begin > 0 && !text_line_break(bytes[begin - 1])) begin--;
    return title_line(bytes, begin);
  }
  // After the marker: the rest of its line, else the next line with text.
  for (size_t at = anchor + marker.size(); at < bytes.size();) {
    std::string line = title_line(bytes, at);
    if (!line.empty()) return line;
    while (at < bytes.size() && !text_line_break(bytes[at])) at++;
    while (at < bytes.size() && text_line_break(bytes[at])) at++;
  }
  return "";
}

// The windows of a file's documents are read together while each begins
// at most TITLE_GAP bytes after the one before it ends and all lie within
// TITLE_SPAN bytes: the documents are taken in order, so one read serves
// several (not a seek and a read for each), and no read copies much more
// than the windows.
constexpr int64_t TITLE_GAP = 16384;
constexpr int64_t TITLE_SPAN = 65536;

// Bytes of one open text from FROM on, as last read.
struct text_block {
  std::unique_ptr<char[]> bytes;
  size_t room = 0;
  size_t size = 0;         // bytes read
  int64_t from = 0;
  bool held = false;       // BYTES were read from the text
  bool ends_text = false;  // the text ended within the read

  bool holds(int64_t start, size_t length) const {
    return held && start >= from &&
           (start + static_cast<int64_t>(length) <= from + static_cast<int64_t>(size) || ends_text);
  }

  // Reads [START, END) of the text FD; false when it cannot be read.
  bool read(int fd, int64_t start, int64_t end) {
    size_t wanted = static_cast<size_t>(end - start);
    if (wanted > room) {
      bytes.reset(new char[wanted]);
      room = wanted;
    }
    ssize_t got = pread_fully(fd, bytes.get(), wanted, static_cast<uint64_t>(start));
    held = got >= 0;
    if (!held) return false;
    size = static_cast<size_t>(got);
    from = start;
    ends_text = size < wanted;
    return true;
  }

  // The LENGTH bytes from START on (fewer at the text's end) into OUT.
  // REQUIRES: holds(START, LENGTH).
  void copy(int64_t start, size_t length, std::string &out) const {
    size_t at = static_cast<size_t>(start - from);
    if (at >= size) {
      out.clear();
    } else {
      out.assign(bytes.get() + at, std::min(length, size - at));
    }
  }
};

}  // namespace

std::string text_title_at(std::FILE *text, int64_t start, bool after_marker,
                          std::string_view marker) {
  if (start < 0 || (after_marker && marker.empty())) return "";
  int64_t from = window_start(start);
  std::string bytes(window_size(start), '\0');
  if (std::fseek(text, static_cast<long>(from), SEEK_SET) != 0) return "";
  bytes.resize(std::fread(bytes.data(), 1, bytes.size(), text));
  return title_in(bytes, from, start, after_marker, marker);
}

struct text_title_reader::state {
  state(index_set &index, const std::string &dir, doc_start_walk &walk)
      : index(index), dir(dir), walk(walk) {}

  index_set &index;
  std::string dir;
  doc_start_walk &walk;
  std::vector<lookup_start> starts;  // those of the part being read
  bool marker_read = false;
  std::string marker;
  std::string open_path;
  text_file text;    // the text of OPEN_PATH, not open when it cannot be read
  text_block block;  // the bytes of TEXT last read
  std::string window;
};

text_title_reader::text_title_reader(index_set &index, const std::string &dir,
                                     doc_start_walk &walk, const std::string *marker)
    : state_(std::make_unique<state>(index, dir, walk)) {
  if (marker != nullptr) {
    state_->marker = *marker;
    state_->marker_read = true;
  }
}

text_title_reader::~text_title_reader() { text_close(state_->text); }

void text_title_reader::read(std::vector<lookup_document> &documents, size_t from, size_t to) {
  state &s = *state_;
  // The part's starts, indexed from FROM; the marker when a title may be
  // looked for after it.
  s.starts.clear();
  for (size_t i = from; i < to; i++) {
    s.starts.push_back(s.walk.at(documents[i].number));
    if (!s.marker_read && documents[i].in_table && s.starts.back().position >= 0) {
      s.marker = lookup_separator_marker(s.index);
      s.marker_read = true;
    }
  }
  auto starts = [&](size_t i) -> const lookup_start & { return s.starts[i - from]; };
  for (size_t i = from; i < to; i++) {
    lookup_document &document = documents[i];
    if (!document.in_table) continue;
    std::string path = text_path(s.dir, document.path);
    if (path != s.open_path) {
      std::string error;
      text_open(path, s.text, error);
      s.open_path = path;
      s.block = text_block{};
    }
    if (s.text.stream == nullptr) continue;
    int64_t start = starts(i).position;
    if (start < 0) continue;
    // A document after its file's first one was started by the marker; so
    // is a first one when the marker stands there as the file's first word.
    bool after_marker = !starts(i).first_of_file;
    if (after_marker && s.marker.empty()) continue;
    int64_t window_from = window_start(start);
    size_t size = window_size(start);
    if (!s.block.holds(window_from, size)) {
      // This window and those of the next documents of the file close
      // after it, in one read.
      int64_t end = window_from + static_cast<int64_t>(size);
      for (size_t j = i + 1; j < to; j++) {
        if (!documents[j].in_table || documents[j].path != document.path) break;
        if (starts(j).position < 0) continue;
        int64_t next_from = window_start(starts(j).position);
        int64_t next_end = next_from + static_cast<int64_t>(window_size(starts(j).position));
        if (next_from > end + TITLE_GAP || next_end - window_from > TITLE_SPAN) break;
        end = std::max(end, next_end);
      }
      if (!s.block.read(fileno(s.text.stream), window_from, end)) continue;
    }
    s.block.copy(window_from, size, s.window);
    std::string title = title_in(s.window, window_from, start, after_marker, s.marker);
    if (!title.empty()) document.title = title;
  }
}

void text_titles(index_set &index, const std::string &dir,
                 std::vector<lookup_document> &documents) {
  doc_start_walk walk(index);
  text_title_reader titles(index, dir, walk);
  titles.read(documents, 0, documents.size());
}
