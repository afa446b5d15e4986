// The parts of the dotted entries of the alphabetic index, sorted.
//
// What is held at a time is bounded by a budget of its own, whatever the
// size of the index. The lines' order is that of their bytes, so each line
// falls into a bucket by the first bytes of its line (the part, blank
// padded, then the entry). Passes over the index count the lines and what
// they would hold in each bucket: first by the first byte, then, for a
// bucket that alone holds more than the budget, by one byte more, and so
// on (the counts of the next byte are kept only for such buckets).
// The buckets, in order, are then grouped so that each group fits the
// budget, and each group is gathered by another pass over the index (by
// then in the page cache), sorted and written at its own place in the file
// (the number of lines before it is known from the counts). Every pass
// reads the index in byte ranges on the build's workers (each takes the
// lines that begin in its range); a group is sorted and written in pieces
// on them as well.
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
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr size_t READ_BLOCK = 256 << 10;   // bytes of the index a worker reads at a time
constexpr size_t WRITE_BLOCK = 64 << 10;   // bytes of lines a worker writes at a time
constexpr size_t FEWEST_RANGE_BYTES = 1 << 20;  // of the index, for one worker's range
constexpr size_t MOST_RANGE_BYTES = 4 << 20;    // and at most
constexpr int RANGES_PER_JOB = 2;          // ranges of the index and pieces of a group, per worker
constexpr size_t MOST_PIECE_LINES = 64 << 10;  // lines a piece of a group aims at, at most
constexpr size_t KEY_BYTES = 2 * DOTTED_FIELD_WIDTH;  // a line's bytes before its CR LF

// What a line holds while its group is gathered, at most: its entry's
// size, bytes and count of parts, its part's place and size, and its place
// among the lines to be sorted.
size_t held_bytes(std::string_view entry);

// The line of PART and ENTRY before its CR LF: the bytes it is sorted by
// (each field's bytes, then blanks). Both are at most DOTTED_FIELD_WIDTH.
struct line_key {
  std::string_view part;
  std::string_view entry;

  unsigned char byte(size_t at) const {
    std::string_view field = at < DOTTED_FIELD_WIDTH ? part : entry;
    at %= DOTTED_FIELD_WIDTH;
    return at < field.size() ? static_cast<unsigned char>(field[at]) : ' ';
  }

  // Its first bytes against PREFIX (negative, 0, positive).
  int against(std::string_view prefix) const {
    for (size_t at = 0; at < prefix.size(); ++at) {
      int order = byte(at) - static_cast<unsigned char>(prefix[at]);
      if (order != 0) return order;
    }
    return 0;
  }
};

// Lines whose keys lie from LOW on (they begin with LOW or come after it)
// and before HIGH (when there is a HIGH).
struct key_span {
  std::string low;
  std::string high;
  bool bounded = false;  // there is a HIGH

  bool holds(const line_key &key) const {
    return key.against(low) >= 0 && (!bounded || key.against(high) < 0);
  }
};

// A byte range [BEGIN, END) of the index and how its reading went.
struct index_range {
  uint64_t begin = 0;
  uint64_t end = 0;
  bool read = false;                // every byte needed was read
  std::exception_ptr fault;         // no memory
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

// The parts of an entry: at most one a character and the dot after it.
struct entry_parts {
  std::string_view part[(WORD_CUT_MAX + 1) / 2];
  size_t count = 0;
};

// Calls SEEN(entry, its parts) for each dotted entry (the SEPARATOR entry
// aside) of RANGE's lines of the index FD, and notes whether every byte
// needed was read. Each line is taken as a line of at most 255 bytes; the
// index writer writes none longer.
template <typename Seen>
void each_dotted_entry(int fd, const std::string &separator, index_range &range, const Seen &seen) {
  block_lines lines(fd, range.begin > 0 ? range.begin - 1 : 0);
  std::string_view line;
  uint64_t at = 0;
  // the line that holds the byte before the range is the range's before it
  if (range.begin > 0 && !lines.next(line, at)) {
    range.read = !lines.failed();
    return;
  }
  while (lines.next(line, at) && at < range.end) {
    // the entry ends at the first blank, CR, LF or NUL (a byte loop: a
    // search of a set of bytes costs a search of the set for every byte)
    size_t end = 0;
    while (end < line.size() && line[end] != ' ' && line[end] != '\r' && line[end] != '\n' &&
           line[end] != '\0')
      ++end;
    std::string_view entry = line.substr(0, end);
    if (entry.find('.') == std::string_view::npos || entry == separator) continue;
    entry_parts parts;
    dotted_parts_each(entry, [&](std::string_view part) { parts.part[parts.count++] = part; });
    if (parts.count > 0) seen(entry, parts);
  }
  range.read = !lines.failed();
}

// The lines of a bucket: those whose keys begin with PREFIX.
struct bucket {
  std::string prefix;
  uint64_t lines = 0;
  uint64_t held = 0;  // bytes they hold while gathered (held_bytes)
};

// One count over the index: the lines of each bucket that is a child of
// one of the OPEN buckets (all of DEPTH bytes, in order) by the byte that
// follows.
struct bucket_count {
  size_t depth = 0;
  std::vector<std::string> open;
  std::vector<uint64_t> lines;  // per child: open bucket << 8 | its byte
  std::vector<uint64_t> held;
  std::mutex mutex;             // over LINES and HELD, which every range adds to

  size_t children() const { return open.size() << 8; }

  // The child KEY falls into; false when it is in none of the open buckets.
  bool child_of(const line_key &key, size_t &child) const {
    size_t parent = 0;
    if (depth > 0) {
      auto found = std::lower_bound(open.begin(), open.end(), key,
                                    [](const std::string &a, const line_key &b) { return b.against(a) > 0; });
      if (found == open.end() || key.against(*found) != 0) return false;
      parent = static_cast<size_t>(found - open.begin());
    }
    child = parent << 8 | key.byte(depth);
    return true;
  }
};

void count_range(int fd, const std::string &separator, index_range &range, bucket_count &count) {
  // a range's counts fit 32 bits: its bytes are at most MOST_RANGE_BYTES
  std::vector<uint32_t> lines(count.children()), held(count.children());
  each_dotted_entry(fd, separator, range, [&](std::string_view entry, const entry_parts &parts) {
    for (size_t p = 0; p < parts.count; ++p) {
      std::string_view part = parts.part[p];
      size_t child = 0;
      if (!count.child_of(line_key{part, entry}, child)) continue;
      ++lines[child];
      held[child] += static_cast<uint32_t>(held_bytes(entry));
    }
  });
  std::lock_guard<std::mutex> lock(count.mutex);
  for (size_t c = 0; c < lines.size(); ++c) {
    count.lines[c] += lines[c];
    count.held[c] += held[c];
  }
}

// What a group's gathering gave from one range of the index: each dotted
// entry with a line in the group, its size (a byte) and bytes, its number
// of such lines (a byte) and, for each, where its part begins in the entry
// and its size (a byte each), one entry after another.
struct gathered {
  std::string entries;

  std::string_view entry(uint32_t at) const {
    return {entries.data() + at + 1, static_cast<unsigned char>(entries[at])};
  }

  // Calls SEEN(entry's place, part's place in it, part's size) for every
  // line, in order.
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

void gather_range(int fd, const std::string &separator, index_range &range, const key_span &span,
                  gathered &out) {
  each_dotted_entry(fd, separator, range, [&](std::string_view entry, const entry_parts &parts) {
    entry_parts kept;
    for (size_t p = 0; p < parts.count; ++p)
      if (span.holds(line_key{parts.part[p], entry})) kept.part[kept.count++] = parts.part[p];
    if (kept.count == 0) return;
    // sizes and places below WORD_CUT_MAX, counts at most half of it
    out.entries.push_back(static_cast<char>(entry.size()));
    out.entries.append(entry);
    out.entries.push_back(static_cast<char>(kept.count));
    for (size_t p = 0; p < kept.count; ++p) {
      out.entries.push_back(static_cast<char>(kept.part[p].data() - entry.data()));
      out.entries.push_back(static_cast<char>(kept.part[p].size()));
    }
  });
  // what the ranges hold while the others are read: no room to spare
  out.entries.shrink_to_fit();
}

// A line to be sorted: a part of the entry at ENTRY_AT of range RANGE.
struct sorted_line {
  uint32_t entry_at;
  uint16_t range;
  uint8_t part_at;
  uint8_t part_size;
};

size_t held_bytes(std::string_view entry) { return entry.size() + 4 + sizeof(sorted_line); }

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

// The lines of SPAN (LINES of them), written sorted at byte AT of the file.
struct piece {
  key_span span;
  uint64_t at = 0;
  size_t lines = 0;
  bool counted = true;   // as many lines were gathered as were counted
  bool written = false;
  std::exception_ptr fault;
};

void write_piece(const std::vector<gathered> &ranges, piece &out, int fd) {
  std::vector<sorted_line> lines;
  lines.reserve(out.lines);
  for (size_t r = 0; r < ranges.size(); ++r) {
    const gathered &range = ranges[r];
    range.each_part([&](uint32_t entry_at, uint8_t part_at, uint8_t part_size) {
      std::string_view entry = range.entry(entry_at);
      if (out.span.holds(line_key{entry.substr(part_at, part_size), entry}))
        lines.push_back({entry_at, static_cast<uint16_t>(r), part_at, part_size});
    });
  }
  if (lines.size() != out.lines) {
    out.counted = false;
    return;
  }
  auto entry_of = [&](const sorted_line &line) { return ranges[line.range].entry(line.entry_at); };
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
    std::string_view entry = ranges[line.range].entry(line.entry_at);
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

// The span from the bucket FIRST up to the bucket AFTER (or to the end).
key_span span_of(const std::vector<bucket> &buckets, size_t first, size_t after) {
  key_span span;
  span.low = buckets[first].prefix;
  span.bounded = after < buckets.size();
  if (span.bounded) span.high = buckets[after].prefix;
  return span;
}

// The build's reading of one index: its ranges, read on the workers.
class index_passes {
 public:
  index_passes(const std::string &name, int jobs) : name_(name), jobs_(jobs) {
    alp_ = open_index_file_unjournalled(name.c_str(), "rb");
    if (alp_ == nullptr) fail_console(reports::DOTTED_READ, name.c_str());
    struct stat info;
    if (fstat(fileno(alp_), &info) != 0) {
      std::fclose(alp_);
      fail_console(reports::DOTTED_READ, name.c_str());
    }
    const uint64_t size = static_cast<uint64_t>(info.st_size);
    uint64_t range_bytes = std::clamp<uint64_t>(size / static_cast<uint64_t>(RANGES_PER_JOB * jobs) + 1,
                                                FEWEST_RANGE_BYTES, MOST_RANGE_BYTES);
    ranges_.resize(static_cast<size_t>(size / range_bytes + 1));
    for (size_t r = 0; r < ranges_.size(); ++r) {
      ranges_[r].begin = r * range_bytes;
      ranges_[r].end = r + 1 == ranges_.size() ? size + 1 : (r + 1) * range_bytes;
    }
  }
  ~index_passes() {
    if (alp_ != nullptr) std::fclose(alp_);
  }
  index_passes(const index_passes &) = delete;
  index_passes &operator=(const index_passes &) = delete;

  size_t ranges() const { return ranges_.size(); }

  // Calls WORK(fd, range, its number) for each range on the workers; a
  // range that failed ends the build.
  template <typename Work>
  void pass(const Work &work) {
    for (index_range &range : ranges_) range = {range.begin, range.end, false, nullptr};
    int fd = fileno(alp_);
    parallel_for(jobs_, ranges_.size(), [&](size_t r) {
      try {
        work(fd, ranges_[r], r);
      } catch (...) {
        ranges_[r].fault = std::current_exception();
      }
    });
    for (index_range &range : ranges_) {
      if (range.fault) fail_with_fault(range.fault);
      if (!range.read) fail_console(reports::DOTTED_READ, name_.c_str());
    }
  }

  // Ends the build as one that could not read the index.
  [[noreturn]] void fail_read() const { fail_console(reports::DOTTED_READ, name_.c_str()); }

 private:
  std::string name_;
  int jobs_;
  FILE *alp_ = nullptr;
  std::vector<index_range> ranges_;
};

// The buckets, in order, each of at most HELD bytes (or of whole lines
// alike as far as the key goes), counted by passes over the index.
std::vector<bucket> count_buckets(index_passes &index, const std::string &separator, size_t held,
                                  size_t &deepest) {
  std::vector<bucket> done;
  bucket_count count;
  count.open.emplace_back();
  while (!count.open.empty()) {
    count.lines.assign(count.children(), 0);
    count.held.assign(count.children(), 0);
    index.pass([&](int fd, index_range &range, size_t) { count_range(fd, separator, range, count); });
    deepest = count.depth + 1;
    std::vector<std::string> open;
    for (size_t c = 0; c < count.children(); ++c) {
      if (count.lines[c] == 0) continue;
      bucket found;
      found.prefix = count.open[c >> 8];
      found.prefix.push_back(static_cast<char>(c & 0xff));
      found.lines = count.lines[c];
      found.held = count.held[c];
      if (found.held > held && deepest < KEY_BYTES)
        open.push_back(std::move(found.prefix));
      else
        done.push_back(std::move(found));
    }
    // children are counted in the order of their parents: still in order
    count.open = std::move(open);
    count.depth = deepest;
  }
  std::sort(done.begin(), done.end(), [](const bucket &a, const bucket &b) { return a.prefix < b.prefix; });
  return done;
}

}  // namespace

void write_dotted_parts(const char *index_name) { write_dotted_parts(index_name, DOTTED_PARTS_HELD, nullptr); }

void write_dotted_parts(const char *index_name, size_t held, dotted_parts_shape *shape) {
  // What the passes' threads freed goes back to the system before this
  // holds the parts.
  malloc_trim(0);
  const index_names names = index_names_of(index_name);
  const std::string separator =
      std::string(INDEX_SEPARATOR_PREFIX) + std::string(g_build.marker).substr(0, WORD_CUT_MAX);
  const int jobs = build_jobs();
  index_passes index(names.alp, jobs);
  size_t deepest = 0;
  const std::vector<bucket> buckets = count_buckets(index, separator, held, deepest);

  FILE *dot = open_index_file_unjournalled(names.dot, "wb");
  if (dot == nullptr) fail_console(reports::DOTTED_WRITE, names.dot.c_str());
  size_t groups = 0;
  uint64_t lines_before = 0;
  for (size_t first = 0; first < buckets.size();) {
    // the group: the buckets from FIRST on that fit HELD (one at least)
    size_t after = first;
    uint64_t group_held = 0, group_lines = 0;
    do {
      group_held += buckets[after].held;
      group_lines += buckets[after].lines;
      ++after;
    } while (after < buckets.size() && group_held + buckets[after].held <= held);
    ++groups;

    std::vector<gathered> ranges(index.ranges());
    const key_span span = span_of(buckets, first, after);
    index.pass([&](int fd, index_range &range, size_t r) { gather_range(fd, separator, range, span, ranges[r]); });

    // the group in pieces of whole buckets, each sorted and written at its place
    const size_t share = std::max<uint64_t>(
        1, std::min<uint64_t>(group_lines / static_cast<uint64_t>(RANGES_PER_JOB * jobs) + 1, MOST_PIECE_LINES));
    std::vector<piece> pieces;
    for (size_t from = first; from < after;) {
      piece out;
      out.at = DOTTED_LINE_BYTES * lines_before;
      size_t to = from;
      while (to < after && (out.lines == 0 || out.lines + buckets[to].lines <= share))
        out.lines += buckets[to++].lines;
      out.span = span_of(buckets, from, to);
      lines_before += out.lines;
      pieces.push_back(std::move(out));
      from = to;
    }
    parallel_for(jobs, pieces.size(), [&](size_t p) {
      try {
        write_piece(ranges, pieces[p], fileno(dot));
      } catch (...) {
        pieces[p].fault = std::current_exception();
      }
    });
    bool written = true, counted = true;
    for (piece &out : pieces) {
      if (out.fault) {
        std::fclose(dot);
        fail_with_fault(out.fault);
      }
      written = written && out.written;
      counted = counted && out.counted;
    }
    if (!counted) {
      // the index changed under the passes
      std::fclose(dot);
      index.fail_read();
    }
    if (!written) {
      std::fclose(dot);
      fail_console(reports::DOTTED_WRITE, names.dot.c_str());
    }
    first = after;
  }
  if (shape != nullptr) *shape = {groups, deepest};
  if (std::fclose(dot) != 0) fail_console(reports::DOTTED_WRITE, names.dot.c_str());
}
