// The lines around the preview's hits.
#include "quarry/context.h"

#include "finder/text_hits.h"

#include <algorithm>
#include <cstdio>

namespace {

constexpr char END_OF_TEXT = '\x1a';

// The lines the rows show: every line within CONTEXT of a hit line.
struct wanted_range {
  int64_t first, last;
};

std::vector<wanted_range> ranges_of(const std::vector<quarry_line> &hit_lines, int context) {
  std::vector<wanted_range> ranges;
  for (const quarry_line &line : hit_lines) {
    int64_t first = std::max<int64_t>(1, line.number - context), last = line.number + context;
    if (!ranges.empty() && first <= ranges.back().last + 1) {
      ranges.back().last = std::max(ranges.back().last, last);
    } else {
      ranges.push_back({first, last});
    }
  }
  return ranges;
}

}  // namespace

std::vector<quarry_preview_row> quarry_context_rows(const quarry_document &document,
                                                    const std::vector<quarry_line> &hit_lines,
                                                    int context, int max_rows) {
  std::vector<quarry_preview_row> rows;
  text_file file;
  std::string error;
  bool opened = context > 0 && !hit_lines.empty() && text_open(document.path, file, error);
  std::FILE *text = opened ? file.stream : nullptr;
  if (text == nullptr) {
    for (const quarry_line &line : hit_lines) {
      if (static_cast<int>(rows.size()) >= max_rows) break;
      rows.push_back({false, line});
    }
    return rows;
  }
  std::vector<wanted_range> ranges = ranges_of(hit_lines, context);
  size_t range = 0, hit = 0;
  int64_t number = 1;
  quarry_line current;
  current.number = 1;
  bool ended = false;
  // Takes line NUMBER (read into CURRENT) when a range wants it.
  auto take = [&]() {
    while (range < ranges.size() && number > ranges[range].last) range++;
    if (range >= ranges.size() || number < ranges[range].first) return;
    int room = max_rows - static_cast<int>(rows.size());
    bool apart = !rows.empty() && rows.back().line.number + 1 < number;
    if (room < (apart ? 2 : 1)) {
      range = ranges.size();  // no room for the next group: the rows end here
      return;
    }
    if (apart) rows.push_back({true, {}});
    while (hit < hit_lines.size() && hit_lines[hit].number < number) hit++;
    bool is_hit = hit < hit_lines.size() && hit_lines[hit].number == number;
    rows.push_back({false, is_hit ? hit_lines[hit] : current});
  };
  char block[8192];
  while (!ended && range < ranges.size() && static_cast<int>(rows.size()) < max_rows) {
    size_t got = std::fread(block, 1, sizeof block, text);
    if (got == 0) break;
    for (size_t i = 0; i < got && !ended; i++) {
      char c = block[i];
      if (c == END_OF_TEXT) {
        ended = true;
      } else if (c == '\n') {
        take();
        number++;
        current.text.clear();
        current.number = number;
        if (range >= ranges.size() || static_cast<int>(rows.size()) >= max_rows) ended = true;
      } else if (c != '\r' && current.text.size() < QUARRY_CONTEXT_WIDTH) {
        current.text.push_back(c);
      }
    }
  }
  // The last line, when the text does not end in a line feed.
  if (!current.text.empty() && static_cast<int>(rows.size()) < max_rows) take();
  text_close(file);
  return rows;
}
