// The lines around the preview's hits.
#include "quarry/context.h"

#include "finder/text_hits.h"
#include "format/text_bytes.h"

#include <algorithm>
#include <cstdio>

namespace {

// LENGTH bytes of TEXT from FROM (fewer where the text ends).
std::string read_at(std::FILE *text, int64_t from, int64_t length) {
  std::string bytes;
  if (length <= 0 || std::fseek(text, static_cast<long>(from), SEEK_SET) != 0) return bytes;
  bytes.resize(static_cast<size_t>(length));
  bytes.resize(std::fread(bytes.data(), 1, bytes.size(), text));
  return bytes;
}

// A line beside a hit as the preview shows it.
quarry_line beside(int64_t number, const std::string &bytes, size_t start, size_t end) {
  quarry_line line;
  line.number = number;
  for (size_t i = start; i < end && line.text.size() < QUARRY_CONTEXT_WIDTH; i++) {
    if (bytes[i] != '\r') line.text.push_back(bytes[i]);
  }
  return line;
}

// Up to CONTEXT lines before HIT's line, in order.
std::vector<quarry_line> lines_before(std::FILE *text, const quarry_line &hit, int context) {
  int64_t from = std::max<int64_t>(0, hit.offset - QUARRY_CONTEXT_REACH);
  std::string bytes = read_at(text, from, hit.offset - from);
  std::vector<quarry_line> lines;
  size_t feed = bytes.rfind('\n');  // ends the line before the hit's
  while (feed != std::string::npos && static_cast<int>(lines.size()) < context) {
    size_t previous = feed == 0 ? std::string::npos : bytes.rfind('\n', feed - 1);
    if (previous == std::string::npos && from > 0) break;  // its start lies beyond the stretch
    size_t start = previous == std::string::npos ? 0 : previous + 1;
    lines.push_back(beside(hit.number - 1 - static_cast<int64_t>(lines.size()), bytes, start, feed));
    feed = previous;
  }
  std::reverse(lines.begin(), lines.end());
  return lines;
}

// Up to CONTEXT lines after HIT's line, in order.
std::vector<quarry_line> lines_after(std::FILE *text, const quarry_line &hit, int context) {
  std::string bytes = read_at(text, hit.offset, QUARRY_CONTEXT_REACH);
  bool whole = bytes.size() < static_cast<size_t>(QUARRY_CONTEXT_REACH);  // the text ends within
  size_t stop = bytes.find(TEXT_END_OF_FILE);
  if (stop != std::string::npos) {
    bytes.resize(stop);
    whole = true;
  }
  std::vector<quarry_line> lines;
  size_t feed = bytes.find('\n');  // ends the hit's line
  while (feed != std::string::npos && static_cast<int>(lines.size()) < context) {
    size_t start = feed + 1;
    size_t next = bytes.find('\n', start);
    int64_t number = hit.number + 1 + static_cast<int64_t>(lines.size());
    if (next == std::string::npos) {
      // The last line of the text, or one that goes on past the stretch.
      bool shown = whole ? start < bytes.size() : bytes.size() - start >= QUARRY_CONTEXT_WIDTH;
      if (shown) lines.push_back(beside(number, bytes, start, bytes.size()));
      break;
    }
    lines.push_back(beside(number, bytes, start, next));
    feed = next;
  }
  return lines;
}

// The rows, filled line by line: with SEPARATED, a separator goes before a
// line that does not follow the last one; a line that finds no room ends
// the rows.
class rows_builder {
 public:
  rows_builder(int max_rows, bool separated) : max_rows_(max_rows), separated_(separated) {}
  bool full() const { return full_; }
  int64_t last() const { return rows_.empty() ? 0 : rows_.back().line.number; }
  // Adds LINE unless it is shown already.
  void add(const quarry_line &line) {
    if (full_ || line.number <= last()) return;
    bool apart = separated_ && !rows_.empty() && last() + 1 < line.number;
    if (max_rows_ - static_cast<int>(rows_.size()) < (apart ? 2 : 1)) {
      full_ = true;
      return;
    }
    if (apart) rows_.push_back({true, {}});
    rows_.push_back({false, line});
    if (static_cast<int>(rows_.size()) >= max_rows_) full_ = true;
  }
  std::vector<quarry_preview_row> take() { return std::move(rows_); }

 private:
  int max_rows_;
  bool separated_;
  bool full_ = false;
  std::vector<quarry_preview_row> rows_;
};

}  // namespace

std::vector<quarry_preview_row> quarry_context_rows(const quarry_document &document,
                                                    const std::vector<quarry_line> &hit_lines,
                                                    int context, int max_rows,
                                                    const quarry_stop &stop, bool &interrupted) {
  interrupted = false;
  text_file file;
  std::string error;
  bool opened = context > 0 && !hit_lines.empty() && text_open(document.path, file, error);
  rows_builder rows(max_rows, opened);
  std::vector<quarry_line> after;  // the lines after the last hit line, not yet added
  for (size_t i = 0; i < hit_lines.size() && !rows.full(); i++) {
    const quarry_line &hit = hit_lines[i];
    for (const quarry_line &line : after) {
      if (line.number < hit.number) rows.add(line);
    }
    after.clear();
    if (rows.full()) break;
    bool around = opened && hit.offset >= 0;
    if (around && stop && stop()) {
      interrupted = true;
      text_close(file);
      return {};
    }
    if (around && rows.last() + 1 < hit.number) {
      for (const quarry_line &line : lines_before(file.stream, hit, context)) rows.add(line);
    }
    rows.add(hit);
    if (around) after = lines_after(file.stream, hit, context);
  }
  for (const quarry_line &line : after) rows.add(line);
  text_close(file);
  return rows.take();
}

std::vector<quarry_preview_row> quarry_context_rows(const quarry_document &document,
                                                    const std::vector<quarry_line> &hit_lines,
                                                    int context, int max_rows) {
  bool interrupted = false;
  return quarry_context_rows(document, hit_lines, context, max_rows, {}, interrupted);
}
