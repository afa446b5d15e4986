// Cached block reads and the line-resynchronising binary search.
#include "finder/block_reader.h"

#include "format/fd_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

std::FILE *block_open_regular(const std::string &name, int64_t &size, std::string &error) {
  // Opening without waiting: a FIFO would otherwise block the open until a
  // writer comes. What the name is, is asked of the open descriptor, so a
  // name that changes between a look and the open cannot slip through.
  int fd = open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    error = std::strerror(errno);
    return nullptr;
  }
  struct stat st;
  if (fstat(fd, &st) != 0) {
    error = std::strerror(errno);
    close(fd);
    return nullptr;
  }
  if (!S_ISREG(st.st_mode)) {
    error = BLOCK_NOT_REGULAR;
    close(fd);
    return nullptr;
  }
  int flags = fcntl(fd, F_GETFL);
  if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    error = std::strerror(errno);
    close(fd);
    return nullptr;
  }
  std::FILE *stream = fdopen(fd, "rb");
  if (stream == nullptr) {
    error = std::strerror(errno);
    close(fd);
    return nullptr;
  }
  size = st.st_size;
  return stream;
}

bool block_open(block_file &file, const std::string &name, std::string &error) {
  block_close(file);
  file.name = name;
  file.stream = block_open_regular(name, file.size, error);
  return file.stream != nullptr;
}

void block_close(block_file &file) {
  if (file.stream != nullptr) std::fclose(file.stream);
  file.stream = nullptr;
  block_forget(file);
}

void block_forget(block_file &file) {
  for (block_slot &slot : file.slots) {
    slot.start = -1;
    slot.bytes.clear();
  }
}

namespace {

// The cached block holding OFFSET (0 <= OFFSET < size), read into the
// least recently used slot when it is not cached; nullptr when the read
// fails.
const block_slot *load_block(block_file &file, int64_t offset) {
  int64_t start = offset - offset % BLOCK_SIZE;
  // Most reads are of the block read last.
  if (file.slots[file.last_slot].start == start) {
    file.slots[file.last_slot].last_use = ++file.uses;
    return &file.slots[file.last_slot];
  }
  block_slot *oldest = &file.slots[0];
  for (block_slot &slot : file.slots) {
    if (slot.start == start) {
      slot.last_use = ++file.uses;
      file.last_slot = static_cast<int>(&slot - file.slots);
      return &slot;
    }
    if (slot.last_use < oldest->last_use) oldest = &slot;
  }
  file.last_slot = static_cast<int>(oldest - file.slots);
  // Positioned reads leave the stream's own position alone.
  oldest->start = -1;
  oldest->bytes.resize(BLOCK_SIZE);
  ssize_t got = pread_fully(fileno(file.stream), oldest->bytes.data(), BLOCK_SIZE,
                            static_cast<uint64_t>(start));
  if (got < 0) return nullptr;
  oldest->bytes.resize(static_cast<size_t>(got));
  oldest->start = start;
  oldest->last_use = ++file.uses;
  file.blocks_read++;
  return oldest;
}

}  // namespace

bool block_read(block_file &file, int64_t offset, int64_t length, std::string &out) {
  out.clear();
  if (file.stream == nullptr) return false;
  while (length > 0 && offset < file.size) {
    const block_slot *block = load_block(file, offset);
    if (block == nullptr) return false;
    int64_t in_block = offset - block->start;
    int64_t available = static_cast<int64_t>(block->bytes.size()) - in_block;
    if (available <= 0) break;  // the file shrank under us
    int64_t take = available < length ? available : length;
    out.append(block->bytes, static_cast<size_t>(in_block), static_cast<size_t>(take));
    offset += take;
    length -= take;
  }
  return true;
}

bool block_line_at(block_file &file, int64_t start, block_line &line, int64_t max) {
  // Straight from the cached blocks, up to MAX bytes.
  line.text.clear();
  if (file.stream == nullptr) return false;
  for (int64_t at = start; at < file.size && at - start < max;) {
    const block_slot *block = load_block(file, at);
    if (block == nullptr) return false;
    int64_t in_block = at - block->start;
    int64_t available = static_cast<int64_t>(block->bytes.size()) - in_block;
    if (available <= 0) break;  // the file shrank under us
    int64_t take = std::min(available, max - (at - start));
    const char *bytes = block->bytes.data() + in_block;
    const char *lf = static_cast<const char *>(std::memchr(bytes, '\n', static_cast<size_t>(take)));
    if (lf == nullptr) {
      line.text.append(bytes, static_cast<size_t>(take));
      at += take;
      continue;
    }
    line.text.append(bytes, static_cast<size_t>(lf - bytes));
    bool cr = !line.text.empty() && line.text.back() == '\r';
    if (file.crlf_lines && !cr) return false;
    if (cr) line.text.pop_back();
    line.start = start;
    line.next = at + (lf - bytes) + 1;
    return true;
  }
  return false;
}

int64_t block_resync(block_file &file, int64_t offset, int64_t max) {
  if (offset <= 0) return 0;
  int64_t at = offset - 1;  // the byte before OFFSET may itself be the LF
  const int64_t limit = at + max;  // an LF must come by then: no line is longer
  // Looked for in the cached blocks themselves, a block at a time.
  while (at < file.size) {
    if (at > limit) return -1;
    if (file.stream == nullptr) return -1;
    const block_slot *block = load_block(file, at);
    if (block == nullptr) return -1;
    int64_t in_block = at - block->start;
    int64_t available = static_cast<int64_t>(block->bytes.size()) - in_block;
    if (available <= 0) break;  // the file shrank under us
    int64_t take = std::min(available, limit + 1 - at);
    const char *bytes = block->bytes.data() + in_block;
    const char *lf = static_cast<const char *>(std::memchr(bytes, '\n', static_cast<size_t>(take)));
    if (lf != nullptr) return at + (lf - bytes) + 1;
    at += take;
  }
  return file.size;
}

int64_t block_line_before(block_file &file, int64_t start, int64_t max) {
  if (start <= 0) return -1;
  // The LF at START - 1 ends the line; the one before it ends the line
  // before that. Looked for a block at a time, backwards, in the cached
  // blocks themselves.
  const int64_t limit = start - 1 - max;  // the line may begin no earlier
  int64_t to = start - 1;                 // bytes before TO are yet to be looked at
  while (to > 0) {
    if (to <= limit) return -1;
    int64_t from = std::max<int64_t>({to - 1 - (to - 1) % BLOCK_SIZE, limit, 0});
    if (file.stream == nullptr) return -1;
    const block_slot *block = load_block(file, from);
    if (block == nullptr) return -1;
    int64_t in_block = from - block->start;
    if (static_cast<int64_t>(block->bytes.size()) < in_block + (to - from)) return -1;
    const char *bytes = block->bytes.data() + in_block;
    const char *lf = static_cast<const char *>(memrchr(bytes, '\n', static_cast<size_t>(to - from)));
    if (lf != nullptr) return from + (lf - bytes) + 1;
    to = from;
  }
  return 0;
}

namespace {

// The lines a search has read nearest to its range on either side, for
// checking that each line it reads lies between them.
struct search_fence {
  explicit search_fence(const block_order &o) : order(o) {}

  const block_order &order;
  std::string below;  // the line just before the range, when HAVE_BELOW
  std::string above;  // the line at its end, when HAVE_ABOVE
  bool have_below = false;
  bool have_above = false;

  // LINE lies strictly between the two.
  bool holds(std::string_view line) const {
    if (!order) return true;
    bool damaged = false;
    if (have_below && (order(below, line, damaged) >= 0 || damaged)) return false;
    if (have_above && (order(line, above, damaged) >= 0 || damaged)) return false;
    return true;
  }
  void set_below(const std::string &line) {
    if (!order) return;
    below = line;
    have_below = true;
  }
  void set_above(const std::string &line) {
    if (!order) return;
    above = line;
    have_above = true;
  }
};

}  // namespace

bool block_lower_bound(block_file &file, int64_t from, const block_compare &compare,
                       block_bound &bound, int64_t line_max, const block_order &order) {
  // Every line that starts before LO sorts before the key, and LO is a line
  // start; every line that starts at HI or later does not, and HI is a line
  // start or the file size. PREVIOUS is the line that ends at LO.
  int64_t lo = from;
  int64_t hi = file.size;
  int64_t previous = -1;
  block_line line;
  bool damaged = false;
  search_fence fence(order);
  while (lo < hi) {
    int64_t start = block_resync(file, lo + (hi - lo) / 2, line_max);
    if (start < 0) return false;
    if (start >= hi) break;  // no line starts in the upper half: scan the rest
    if (!block_line_at(file, start, line, line_max)) return false;
    if (!fence.holds(line.text)) return false;
    int side = compare(line.text, damaged);
    if (damaged) return false;
    if (side < 0) {
      lo = line.next;
      previous = start;
      fence.set_below(line.text);
    } else {
      hi = start;
      fence.set_above(line.text);
    }
  }
  // The lines left in [LO, HI) are few: read them in order.
  while (lo < hi) {
    if (!block_line_at(file, lo, line, line_max)) return false;
    if (!fence.holds(line.text)) return false;
    int side = compare(line.text, damaged);
    if (damaged) return false;
    if (side >= 0) break;
    previous = lo;
    lo = line.next;
    fence.set_below(line.text);
  }
  bound.at = lo;
  bound.before = previous;
  return true;
}
