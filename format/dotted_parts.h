// The dotted-parts file "NAME.DOT" beside an index: each part of every
// dotted entry of NAME.ALP (PYTHON.ORG, VGER.KERNEL.ORG, TENCODING.UTF8)
// with the entry it belongs to, so that a word is also found where it
// stands as a part of a dotted word, as grep -w finds it. wordcat writes it
// from the finished alphabetic index; wordfind and quarry read it. The
// index files themselves are the same with or without it.
//
// Layout: one 42-byte line per (part, entry):
//   columns 1-20   the part, left-aligned, blank-padded ("%-20s")
//   columns 21-40  the entry, left-aligned, blank-padded ("%-20s")
//   columns 41-42  CR LF
// ascending by part, then by entry, in unsigned byte order; no header. A
// part is a run between dots of an entry of at most WORD_CUT_MAX
// characters, left out when wordcat would never index it as a word (the
// short-word rule); a part standing twice in one entry gives one line.
// The separator entry is no word and has no parts. An index without dotted
// entries has an empty file.
//
// No state.
#pragma once

#include "format/word_cut.h"

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

constexpr size_t DOTTED_FIELD_WIDTH = 20;
constexpr size_t DOTTED_LINE_BYTES = 2 * DOTTED_FIELD_WIDTH + 2;

// Calls SEEN(part) for each part of ENTRY that goes into the file, in the
// order they stand in it (a view into ENTRY; none when it holds no dot).
template <typename Seen>
inline void dotted_parts_each(std::string_view entry, const Seen &seen) {
  if (entry.find('.') == std::string_view::npos || entry.size() > static_cast<size_t>(WORD_CUT_MAX))
    return;
  for (size_t from = 0; from <= entry.size();) {
    size_t dot = std::min(entry.find('.', from), entry.size());
    std::string_view part = entry.substr(from, dot - from);
    // a part that stood before was seen there
    bool kept = !part.empty() && !word_cut_too_short(part.data(), static_cast<int>(part.size()));
    for (size_t before = 0; kept && before < from;) {
      size_t end = entry.find('.', before);
      kept = entry.substr(before, end - before) != part;
      before = end + 1;
    }
    if (kept) seen(part);
    from = dot + 1;
  }
}

// The parts of ENTRY that go into the file (none when it holds no dot).
inline std::vector<std::string> dotted_parts_of(std::string_view entry) {
  std::vector<std::string> parts;
  dotted_parts_each(entry, [&](std::string_view part) { parts.emplace_back(part); });
  return parts;
}

// The line of PART and ENTRY, CR LF included.
inline std::string dotted_line(std::string_view part, std::string_view entry) {
  std::string line(part);
  line.resize(DOTTED_FIELD_WIDTH, ' ');
  line.append(entry);
  line.resize(2 * DOTTED_FIELD_WIDTH, ' ');
  return line + "\r\n";
}

// The part and the entry of LINE (without its CR LF); false when it is not
// such a line.
inline bool dotted_parse_line(std::string_view line, std::string &part, std::string &entry) {
  if (line.size() != 2 * DOTTED_FIELD_WIDTH) return false;
  auto field = [](std::string_view f) {
    size_t end = f.find_last_not_of(' ');
    return std::string(f.substr(0, end == std::string_view::npos ? 0 : end + 1));
  };
  part = field(line.substr(0, DOTTED_FIELD_WIDTH));
  entry = field(line.substr(DOTTED_FIELD_WIDTH));
  return !part.empty() && !entry.empty() && entry.find('.') != std::string::npos;
}
