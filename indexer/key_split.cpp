// Split keys and their ranges in run files, read with pread.
#include "indexer/key_split.h"

#include "format/fd_io.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace {

// Bytes read at a time while a line is looked for.
constexpr size_t PROBE_BYTES = 256;
// Samples taken per part from each run.
constexpr int SAMPLES_PER_PART = 16;

// Where the first line that begins at or after POS begins (POS itself when
// it is the extent's beginning or follows an LF; END when no line does),
// and that line into LINE (empty at END). False on a read error or a file
// shorter than its extent.
bool line_from(const run_extent &extent, uint64_t pos, uint64_t &start, std::string &line) {
  line.clear();
  char bytes[PROBE_BYTES];
  uint64_t at = pos;
  bool found = pos <= extent.begin;
  if (found) {
    at = extent.begin;
  } else {
    at = pos - 1;  // the byte before POS: an LF there starts a line at POS
  }
  start = extent.end;
  while (at < extent.end) {
    size_t want = static_cast<size_t>(std::min<uint64_t>(PROBE_BYTES, extent.end - at));
    ssize_t got = pread_fully(extent.fd, bytes, want, at);
    if (got != static_cast<ssize_t>(want)) return false;
    size_t from = 0;
    if (!found) {
      const void *lf = std::memchr(bytes, '\n', want);
      if (lf == nullptr) {
        at += want;
        continue;
      }
      from = static_cast<size_t>(static_cast<const char *>(lf) - bytes) + 1;
      found = true;
      start = at + from;
    } else if (line.empty()) {
      start = at;
    }
    const void *lf = std::memchr(bytes + from, '\n', want - from);
    if (lf != nullptr) {
      line.append(bytes + from, static_cast<size_t>(static_cast<const char *>(lf) - bytes) + 1 - from);
      return true;
    }
    line.append(bytes + from, want - from);
    at += want;
  }
  return true;
}

struct sample {
  std::string key;
  uint64_t weight;  // bytes of its run it stands for
};

}  // namespace

bool run_extent_of(int fd, run_extent &extent) {
  struct stat info;
  if (fstat(fd, &info) != 0) return false;
  extent.fd = fd;
  extent.end = static_cast<uint64_t>(info.st_size);
  extent.begin = 0;
  uint64_t start = 0;
  std::string line;
  // the first line begins at 0; the second (the first word line) after its LF
  run_extent whole = {fd, 0, extent.end};
  if (!line_from(whole, 1, start, line)) return false;
  extent.begin = start;
  return true;
}

bool run_extent_last_line(const run_extent &extent, std::string &line) {
  line.clear();
  if (extent.begin >= extent.end) return true;
  // The last line ends at END; it begins after the last LF before its own.
  char bytes[PROBE_BYTES];
  uint64_t stop = extent.end - 1;  // the last byte: the line's own LF, if any
  uint64_t at = stop;
  uint64_t start = extent.begin;
  while (at > extent.begin) {
    uint64_t from = at > extent.begin + PROBE_BYTES ? at - PROBE_BYTES : extent.begin;
    size_t want = static_cast<size_t>(at - from);
    if (pread_fully(extent.fd, bytes, want, from) != static_cast<ssize_t>(want)) return false;
    const void *lf = memrchr(bytes, '\n', want);
    if (lf != nullptr) {
      start = from + static_cast<uint64_t>(static_cast<const char *>(lf) - bytes) + 1;
      break;
    }
    at = from;
  }
  uint64_t found = 0;
  return line_from(extent, start, found, line) && found == start;
}

std::string split_key_of_line(std::string_view line) {
  size_t blank = line.find(' ');
  return std::string(line.substr(0, blank == std::string_view::npos ? line.size() : blank + 1));
}

bool run_extent_lower_bound(const run_extent &extent, std::string_view key, uint64_t &at) {
  // The smallest position whose next line sorts at or after KEY (END
  // counts as such): the positions after the line before that one.
  uint64_t low = extent.begin, high = extent.end;
  uint64_t start = 0;
  std::string line;
  while (low < high) {
    uint64_t middle = low + (high - low) / 2;
    if (!line_from(extent, middle, start, line)) return false;
    if (start >= extent.end || std::string_view(line) >= key) {
      high = middle;
    } else {
      low = middle + 1;
    }
  }
  if (!line_from(extent, low, start, line)) return false;
  at = start;
  return true;
}

bool choose_split_keys(const std::vector<run_extent> &extents, int parts,
                       std::vector<std::string> &keys) {
  keys.clear();
  if (parts <= 1) return true;
  const uint64_t samples_per_run = static_cast<uint64_t>(SAMPLES_PER_PART) * static_cast<uint64_t>(parts);
  std::vector<sample> samples;
  std::string line;
  for (const run_extent &extent : extents) {
    if (extent.begin >= extent.end) continue;
    uint64_t length = extent.end - extent.begin;
    for (uint64_t i = 0; i < samples_per_run; ++i) {
      uint64_t pos = extent.begin + length * i / samples_per_run;
      uint64_t start = 0;
      if (!line_from(extent, pos, start, line)) return false;
      if (start >= extent.end) break;
      samples.push_back({split_key_of_line(line), length / samples_per_run + 1});
    }
  }
  if (samples.empty()) return true;
  std::sort(samples.begin(), samples.end(),
            [](const sample &a, const sample &b) { return a.key < b.key; });
  uint64_t weight = 0;
  for (const sample &s : samples) weight += s.weight;
  uint64_t before = 0;  // weight of the samples before the current one
  int cut = 1;          // the next cut to make, 1..parts-1
  for (const sample &s : samples) {
    if (cut >= parts) break;
    if (before * static_cast<uint64_t>(parts) >= weight * static_cast<uint64_t>(cut)) {
      if (keys.empty() || keys.back() < s.key) keys.push_back(s.key);
      while (cut < parts && before * static_cast<uint64_t>(parts) >= weight * static_cast<uint64_t>(cut))
        ++cut;
    }
    before += s.weight;
  }
  return true;
}
