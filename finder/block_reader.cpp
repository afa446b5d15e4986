// Cached block reads and the line-resynchronising binary search.
#include "finder/block_reader.h"

#include <cerrno>
#include <cstring>

bool block_open(block_file &file, const std::string &name, std::string &error) {
  block_close(file);
  file.name = name;
  file.stream = std::fopen(name.c_str(), "rb");
  if (file.stream == nullptr) {
    error = std::strerror(errno);
    return false;
  }
  if (std::fseek(file.stream, 0, SEEK_END) != 0) {
    error = std::strerror(errno);
    block_close(file);
    return false;
  }
  long end = std::ftell(file.stream);
  if (end < 0) {
    error = std::strerror(errno);
    block_close(file);
    return false;
  }
  file.size = end;
  return true;
}

void block_close(block_file &file) {
  if (file.stream != nullptr) std::fclose(file.stream);
  file.stream = nullptr;
  file.cached_start = -1;
  file.cached.clear();
}

namespace {

// Makes the block holding OFFSET (0 <= OFFSET < size) the cached one.
bool load_block(block_file &file, int64_t offset) {
  int64_t start = offset - offset % BLOCK_SIZE;
  if (start == file.cached_start) return true;
  file.cached_start = -1;
  file.cached.resize(BLOCK_SIZE);
  if (std::fseek(file.stream, static_cast<long>(start), SEEK_SET) != 0) return false;
  size_t got = std::fread(file.cached.data(), 1, BLOCK_SIZE, file.stream);
  if (got == 0 && std::ferror(file.stream)) return false;
  file.cached.resize(got);
  file.cached_start = start;
  file.blocks_read++;
  return true;
}

}  // namespace

bool block_read(block_file &file, int64_t offset, int64_t length, std::string &out) {
  out.clear();
  if (file.stream == nullptr) return false;
  while (length > 0 && offset < file.size) {
    if (!load_block(file, offset)) return false;
    int64_t in_block = offset - file.cached_start;
    int64_t available = static_cast<int64_t>(file.cached.size()) - in_block;
    if (available <= 0) break;  // the file shrank under us
    int64_t take = available < length ? available : length;
    out.append(file.cached, static_cast<size_t>(in_block), static_cast<size_t>(take));
    offset += take;
    length -= take;
  }
  return true;
}

bool block_line_at(block_file &file, int64_t start, block_line &line) {
  std::string bytes;
  if (!block_read(file, start, BLOCK_LINE_MAX, bytes)) return false;
  size_t lf = bytes.find('\n');
  if (lf == std::string::npos) return false;
  line.start = start;
  line.next = start + static_cast<int64_t>(lf) + 1;
  size_t end = lf;
  if (end > 0 && bytes[end - 1] == '\r') end--;
  line.text.assign(bytes, 0, end);
  return true;
}

int64_t block_resync(block_file &file, int64_t offset) {
  if (offset <= 0) return 0;
  int64_t at = offset - 1;  // the byte before OFFSET may itself be the LF
  std::string bytes;
  while (at < file.size) {
    if (!block_read(file, at, BLOCK_SIZE - at % BLOCK_SIZE, bytes)) return -1;
    if (bytes.empty()) break;
    size_t lf = bytes.find('\n');
    if (lf != std::string::npos) return at + static_cast<int64_t>(lf) + 1;
    at += static_cast<int64_t>(bytes.size());
  }
  return file.size;
}

bool block_lower_bound(block_file &file, int64_t from, const block_compare &compare,
                       block_bound &bound) {
  // Every line that starts before LO sorts before the key, and LO is a line
  // start; every line that starts at HI or later does not, and HI is a line
  // start or the file size. PREVIOUS is the line that ends at LO.
  int64_t lo = from;
  int64_t hi = file.size;
  int64_t previous = -1;
  block_line line;
  bool damaged = false;
  while (lo < hi) {
    int64_t start = block_resync(file, lo + (hi - lo) / 2);
    if (start < 0) return false;
    if (start >= hi) break;  // no line starts in the upper half: scan the rest
    if (!block_line_at(file, start, line)) return false;
    int order = compare(line.text, damaged);
    if (damaged) return false;
    if (order < 0) {
      lo = line.next;
      previous = start;
    } else {
      hi = start;
    }
  }
  // The lines left in [LO, HI) are few: read them in order.
  while (lo < hi) {
    if (!block_line_at(file, lo, line)) return false;
    int order = compare(line.text, damaged);
    if (damaged) return false;
    if (order >= 0) break;
    previous = lo;
    lo = line.next;
  }
  bound.at = lo;
  bound.before = previous;
  return true;
}
