// The parts of the dotted entries of the alphabetic index, sorted.
//
// The index is read in byte ranges on the build's workers (each takes the
// lines that begin in its range), which keep the dotted entries and where
// each of their parts stands; the lines are then sorted and written in ranges
// of the parts' first bytes, each range at its own place in the file (the
// number of lines before it is known from the counts). What is held is the
// text of the dotted entries and two bytes a line, not the lines
// themselves: a large index (tens of MB of lines) stays within the build's
// memory.
#include "indexer/dotted_parts.h"

#include "format/dotted_parts.h"
#include "format/fd_io.h"
#include "format/index_format.h"
#include "indexer/build_state.h"
#include "indexer/index_files.h"
#include "indexer/jobs.h"
#include "indexer/ordered_work.h"
#include "indexer/reports.h"

#include <malloc.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr size_t READ_BLOCK = 256 << 10;   // bytes of the index a worker reads at a time
constexpr size_t WRITE_BLOCK = 64 << 10;   // bytes of lines a worker writes at a time
constexpr size_t FEWEST_RANGE_BYTES = 1 << 20;  // of the index, for one worker's range
constexpr size_t MOST_RANGE_BYTES = 4 << 20;    // and at most (what a range holds grows in steps)
constexpr int RANGES_PER_JOB = 2;          // ranges of the index and of the parts, per worker
constexpr size_t MOST_RANGE_LINES = 64 << 10;  // lines a range of the parts aims at, at most
constexpr int BYTE_VALUES = 256;

// The lines of the index that begin in [BEGIN, END), and what they gave:
// each dotted entry's size (a byte) and bytes, its number of parts (a
// byte) and, for each part, where it begins in the entry and its size (a
// byte each), one entry after another.
struct index_range {
  uint64_t begin = 0;
  uint64_t end = 0;
  std::string entries;
  size_t counts[BYTE_VALUES] = {};  // of the parts by their first bytes
  bool read = false;                // every byte needed was read
  std::exception_ptr fault;         // no memory

  std::string_view entry(uint32_t at) const {
    return {entries.data() + at + 1, static_cast<unsigned char>(entries[at])};
  }

  // Calls SEEN(entry's place, part's place in it, part's size) for every
  // part, in order.
  template <typename Seen>
  void each_part(const Seen &seen) const {
    for (size_t at = 0; at < entries.size();) {
      size_t size = static_cast<unsigned char>(entries[at]);
      size_t parts_at = at + 1 + size;
      size_t count = static_cast<unsigned char>(entries[parts_at]);
      for (size_t p = 0; p < count; ++p)
        seen(static_cast<uint32_t>(at), static_cast<uint8_t>(entries[parts_at + 1 + 2 * p]),
             static_cast<uint8_t>(entries[parts_at + 2 + 2 * p]));
      at = parts_at + 1 + 2 * count;
    }
  }
};

// The lines of a file from a place on, read in blocks.
class block_lines {
 public:
  block_lines(int fd, uint64_t from) : fd_(fd), file_at_(from) {}

  // The next line (its LF included, or up to the end of the file) and the
  // place it begins at; false at the end of the file or a read error.
  bool next(std::string_view &line, uint64_t &at) {
    for (;;) {
      const char *lf = static_cast<const char *>(
          std::memchr(buffer_.data() + from_, '\n', filled_ - from_));
      if (lf != nullptr || ended_) {
        if (from_ == filled_) return false;
        size_t stop = lf != nullptr ? static_cast<size_t>(lf - buffer_.data()) + 1 : filled_;
        line = std::string_view(buffer_.data() + from_, stop - from_);
        at = file_at_ + from_;
        from_ = stop;
        return true;
      }
      // the rest to the front, then more after it
      size_t rest = filled_ - from_;
      std::memmove(buffer_.data(), buffer_.data() + from_, rest);
      file_at_ += from_;
      from_ = 0;
      if (buffer_.size() < rest + READ_BLOCK) buffer_.resize(rest + READ_BLOCK);
      ssize_t got = pread_fully(fd_, buffer_.data() + rest, READ_BLOCK, file_at_ + rest);
      if (got < 0) {
        failed_ = true;
        return false;
      }
      filled_ = rest + static_cast<size_t>(got);
      ended_ = got == 0;
    }
  }

  bool failed() const { return failed_; }

 private:
  int fd_;
  uint64_t file_at_;    // the place of buffer_[0] in the file
  std::string buffer_;
  size_t from_ = 0;     // the next line begins here
  size_t filled_ = 0;
  bool ended_ = false;
  bool failed_ = false;
};

// Where PART stands in ENTRY as one of its runs between dots.
size_t part_place(std::string_view entry, std::string_view part) {
  size_t from = 0;
  for (;;) {
    size_t dot = entry.find('.', from);
    size_t size = (dot == std::string_view::npos ? entry.size() : dot) - from;
    if (entry.substr(from, size) == part) return from;
    from = dot + 1;  // a part of the entry always stands somewhere
  }
}

// RANGE's lines of the index FD: the dotted entries (the SEPARATOR entry
// aside) and their parts. Each line is taken as a line of at most 255
// bytes; the index writer writes none longer.
void read_range(int fd, const std::string &separator, index_range &range) {
  block_lines lines(fd, range.begin > 0 ? range.begin - 1 : 0);
  std::string_view line;
  uint64_t at = 0;
  // the line that holds the byte before the range is the range's before it
  if (range.begin > 0 && !lines.next(line, at)) {
    range.read = !lines.failed();
    return;
  }
  while (lines.next(line, at) && at < range.end) {
    std::string_view entry = line.substr(0, std::min(line.find_first_of(std::string_view(" \r\n\0", 4)),
                                                     line.size()));
    if (entry == separator) continue;
    std::vector<std::string> parts = dotted_parts_of(entry);
    if (parts.empty()) continue;
    // sizes and places below WORD_CUT_MAX, counts at most half of it
    range.entries.push_back(static_cast<char>(entry.size()));
    range.entries.append(entry);
    range.entries.push_back(static_cast<char>(parts.size()));
    for (const std::string &part : parts) {
      range.entries.push_back(static_cast<char>(part_place(entry, part)));
      range.entries.push_back(static_cast<char>(part.size()));
      ++range.counts[static_cast<unsigned char>(part[0])];
    }
  }
  range.read = !lines.failed();
  // what the ranges hold while the others are read: no room to spare
  range.entries.shrink_to_fit();
}

// A line to be sorted: a part of the entry at ENTRY_AT of range RANGE.
struct sorted_line {
  uint32_t entry_at;
  uint16_t range;
  uint8_t part_at;
  uint8_t part_size;
};

// A and B as fields of DOTTED_FIELD_WIDTH, blank-padded, compare in
// unsigned byte order (negative, 0, positive).
int compare_padded(std::string_view a, std::string_view b) {
  size_t common = std::min(a.size(), b.size());
  int order = std::memcmp(a.data(), b.data(), common);
  if (order != 0 || a.size() == b.size()) return order;
  std::string_view rest = a.size() > b.size() ? a.substr(common) : b.substr(common);
  int sign = a.size() > b.size() ? 1 : -1;
  for (char c : rest) {
    unsigned char byte = static_cast<unsigned char>(c);
    if (byte != ' ') return byte > ' ' ? sign : -sign;
  }
  return 0;
}

// The lines whose parts begin with a byte in [LOW, HIGH), written sorted at
// byte AT of the file.
struct part_range {
  int low = 0;
  int high = 0;
  uint64_t at = 0;
  size_t lines = 0;
  bool written = false;
  std::exception_ptr fault;
};

void write_part_range(const std::vector<index_range> &ranges, part_range &out, int fd) {
  std::vector<sorted_line> lines;
  lines.reserve(out.lines);
  for (size_t r = 0; r < ranges.size(); ++r) {
    const index_range &range = ranges[r];
    range.each_part([&](uint32_t entry_at, uint8_t part_at, uint8_t part_size) {
      int first = static_cast<unsigned char>(range.entry(entry_at)[part_at]);
      if (first >= out.low && first < out.high)
        lines.push_back({entry_at, static_cast<uint16_t>(r), part_at, part_size});
    });
  }
  auto entry_of = [&](const sorted_line &line) {
    return ranges[line.range].entry(line.entry_at);
  };
  std::sort(lines.begin(), lines.end(), [&](const sorted_line &a, const sorted_line &b) {
    std::string_view a_entry = entry_of(a), b_entry = entry_of(b);
    int order = compare_padded(a_entry.substr(a.part_at, a.part_size),
                               b_entry.substr(b.part_at, b.part_size));
    return order != 0 ? order < 0 : compare_padded(a_entry, b_entry) < 0;
  });
  std::string block;
  block.reserve(WRITE_BLOCK + DOTTED_LINE_BYTES);
  uint64_t at = out.at;
  for (const sorted_line &line : lines) {
    std::string_view entry = entry_of(line);
    block += dotted_line(entry.substr(line.part_at, line.part_size), entry);
    if (block.size() >= WRITE_BLOCK) {
      if (!pwrite_fully(fd, block.data(), block.size(), at)) return;
      at += block.size();
      block.clear();
    }
  }
  if (!block.empty() && !pwrite_fully(fd, block.data(), block.size(), at)) return;
  out.written = true;
}

// Ranges of the parts' first bytes, each of about TOTAL / WANTED lines,
// placed one after the other.
std::vector<part_range> part_ranges(const size_t (&counts)[BYTE_VALUES], size_t total,
                                    size_t wanted) {
  std::vector<part_range> out;
  size_t share = std::max<size_t>(1, total / std::max<size_t>(1, wanted));
  part_range range;
  uint64_t lines_before = 0;
  for (int byte = 0; byte < BYTE_VALUES; ++byte) {
    range.lines += counts[byte];
    range.high = byte + 1;
    if (range.lines >= share || byte + 1 == BYTE_VALUES) {
      if (range.lines > 0) {
        range.at = DOTTED_LINE_BYTES * lines_before;
        lines_before += range.lines;
        out.push_back(range);
      }
      range = part_range();
      range.low = byte + 1;
    }
  }
  return out;
}

}  // namespace

void write_dotted_parts(const char *index_name) {
  // What the passes' threads freed goes back to the system before this
  // holds the parts.
  malloc_trim(0);
  const index_names names = index_names_of(index_name);
  FILE *alp = open_index_file_unjournalled(names.alp, "rb");
  if (alp == nullptr) fail_console(reports::DOTTED_READ, names.alp.c_str());
  const std::string separator =
      std::string(INDEX_SEPARATOR_PREFIX) + std::string(g_build.marker).substr(0, WORD_CUT_MAX);
  const int jobs = build_jobs();
  struct stat info;
  if (fstat(fileno(alp), &info) != 0) {
    std::fclose(alp);
    fail_console(reports::DOTTED_READ, names.alp.c_str());
  }
  const uint64_t size = static_cast<uint64_t>(info.st_size);

  // The index in byte ranges: each worker takes the next when it is done.
  uint64_t range_bytes = std::clamp<uint64_t>(
      size / static_cast<uint64_t>(RANGES_PER_JOB * jobs) + 1, FEWEST_RANGE_BYTES, MOST_RANGE_BYTES);
  std::vector<index_range> ranges(static_cast<size_t>(size / range_bytes + 1));
  for (size_t r = 0; r < ranges.size(); ++r) {
    ranges[r].begin = r * range_bytes;
    ranges[r].end = r + 1 == ranges.size() ? size + 1 : (r + 1) * range_bytes;
  }
  parallel_for(jobs, ranges.size(), [&](size_t r) {
    try {
      read_range(fileno(alp), separator, ranges[r]);
    } catch (...) {
      ranges[r].fault = std::current_exception();
    }
  });
  std::fclose(alp);
  size_t counts[BYTE_VALUES] = {};
  size_t total = 0;
  for (index_range &range : ranges) {
    if (range.fault) fail_with_fault(range.fault);
    if (!range.read) fail_console(reports::DOTTED_READ, names.alp.c_str());
    for (int byte = 0; byte < BYTE_VALUES; ++byte) {
      counts[byte] += range.counts[byte];
      total += range.counts[byte];
    }
  }

  // The lines by the first bytes of their parts, each range sorted and
  // written at its place.
  FILE *dot = open_index_file_unjournalled(names.dot, "wb");
  if (dot == nullptr) fail_console(reports::DOTTED_WRITE, names.dot.c_str());
  std::vector<part_range> outs =
      part_ranges(counts, total, std::max(static_cast<size_t>(RANGES_PER_JOB * jobs),
                                          total / MOST_RANGE_LINES + 1));
  parallel_for(jobs, outs.size(), [&](size_t o) {
    try {
      write_part_range(ranges, outs[o], fileno(dot));
    } catch (...) {
      outs[o].fault = std::current_exception();
    }
  });
  bool written = true;
  for (part_range &out : outs) {
    if (out.fault) {
      std::fclose(dot);
      fail_with_fault(out.fault);
    }
    written = written && out.written;
  }
  if (std::fclose(dot) != 0 || !written) fail_console(reports::DOTTED_WRITE, names.dot.c_str());
}
