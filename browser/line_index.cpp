// The browsed file's reader, its line index and the shared view state.
#include "browser/line_index.h"

#include "browser/message_box.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr int CARRIAGE_RETURN = '\r';
constexpr int LINE_FEED = '\n';
constexpr int END_OF_TEXT = LINE_END_OF_TEXT;
constexpr int NO_CHAR = -1;
#if defined(__SSE2__)
constexpr int VECTOR_BYTES = 16;
constexpr int SCAN_BYTES = 64;  // bytes sifted for line feeds at a time: one 64-bit mask
#endif

// The line index, filled once per run by build_line_index. Offsets are
// kept in 32 bits while they fit (in every file below 2 GiB) and in 64 bits
// from the first that does not, the entries before it moved over; the table
// not in use is never touched and so takes no memory. The tables are the
// fixed ones of LINE_INDEX_ENTRIES entries, or, once an unlimited index has
// outgrown them, heap blocks twice as large at every step.
struct line_index_data {
  int32_t narrow_table[LINE_INDEX_ENTRIES];
  int64_t wide_table[LINE_INDEX_ENTRIES];
  int32_t *narrow;                     // entry k: start of line k+1; after the last line, where indexing stopped
  int64_t *wide;                       // the same, once an offset passed narrow_limit()
  int capacity;                        // entries either table has room for
  bool is_wide;                        // the entries are in `wide`
  bool unlimited;                      // the table grows past LINE_INDEX_ENTRIES
  int64_t test_limit;                  // largest offset kept in `narrow` in tests; 0: INT32_MAX
  int count;                           // lines indexed, 0..capacity - 1
  bool truncated;                      // the file held more lines than the table
};
line_index_data index_data = {{}, {}, index_data.narrow_table, index_data.wide_table,
                              LINE_INDEX_ENTRIES, false, false, 0, 0, false};

// Back to the fixed tables (heap tables freed).
void use_fixed_tables() {
  line_index_data &d = index_data;
  if (d.narrow != d.narrow_table) std::free(d.narrow);
  if (d.wide != d.wide_table) std::free(d.wide);
  d.narrow = d.narrow_table;
  d.wide = d.wide_table;
  d.capacity = LINE_INDEX_ENTRIES;
}

// A table of CAPACITY entries holding the COUNT of OLD (a fixed table or a
// heap block, freed unless it is FIXED).
template <typename entry_type>
entry_type *grown(entry_type *old, entry_type *fixed, int count, int capacity) {
  auto *bigger = check_allocation(
      static_cast<entry_type *>(std::malloc(static_cast<size_t>(capacity) * sizeof(entry_type))));
  std::memcpy(bigger, old, static_cast<size_t>(count) * sizeof(entry_type));
  if (old != fixed) std::free(old);
  return bigger;
}

// Doubles the room of the table in use; the other one is made as large
// when it is taken into use (store_entry).
void grow_table() {
  line_index_data &d = index_data;
  int capacity = d.capacity > INT32_MAX / 2 ? INT32_MAX : d.capacity * 2;
  if (d.is_wide)
    d.wide = grown(d.wide, d.wide_table, d.count, capacity);
  else
    d.narrow = grown(d.narrow, d.narrow_table, d.count, capacity);
  d.capacity = capacity;
}

// Indexes from the read position on, entries 0..count-1 being stored (the
// last one where this line starts), to the end of the file or of the
// table; sets the truncation flag and leaves count at the lines indexed.
void index_rest(line_file *file);

// Room for entry K: false when the table is full and may not grow.
bool room_for(int k) {
  if (k < index_data.capacity) return true;
  if (!index_data.unlimited || index_data.capacity == INT32_MAX) return false;
  grow_table();
  return true;
}

// Largest offset kept in the 32-bit table.
int64_t narrow_limit() { return index_data.test_limit > 0 ? index_data.test_limit : INT32_MAX; }

int64_t entry(int k) { return index_data.is_wide ? index_data.wide[k] : index_data.narrow[k]; }

// Stores OFFSET as entry K (0 <= K < LINE_INDEX_ENTRIES), entries 0..K-1
// being stored.
void store_entry(int k, int64_t offset) {
  line_index_data &d = index_data;
  if (!d.is_wide && offset > narrow_limit()) {
    if (d.capacity > LINE_INDEX_ENTRIES)
      d.wide = check_allocation(
          static_cast<int64_t *>(std::malloc(static_cast<size_t>(d.capacity) * sizeof(int64_t))));
    for (int i = 0; i < k; ++i) d.wide[i] = d.narrow[i];
    d.is_wide = true;
  }
  if (d.is_wide)
    d.wide[k] = offset;
  else
    d.narrow[k] = static_cast<int32_t>(offset);
}

// Number of entries FROM <= k < TO with entry(k) <= LIMIT (the entries
// ascend).
int entries_up_to(int from, int to, int64_t limit) {
  if (index_data.is_wide) {
    const int64_t *e = index_data.wide;
    return static_cast<int>(std::upper_bound(e + from, e + to, limit) - (e + from));
  }
  const int32_t *e = index_data.narrow;
  return static_cast<int>(std::upper_bound(e + from, e + to, limit) - (e + from));
}

// Fetches the next block at the end of the buffered text, keeping only the
// bytes before its first Ctrl-Z. Returns false at the end of the file, at a
// Ctrl-Z and after a read error (file->failed set).
bool refill(line_file *file) {
  file->buffer_start += file->buffered;
  file->buffered = 0;
  file->next = 0;
  for (;;) {
    ssize_t got = pread(file->fd, file->buffer, sizeof file->buffer, file->buffer_start);
    if (got > 0) {
      const void *stop = std::memchr(file->buffer, END_OF_TEXT, static_cast<size_t>(got));
      file->buffered = stop ? static_cast<int>(static_cast<const char *>(stop) - file->buffer)
                            : static_cast<int>(got);
      return file->buffered > 0;
    }
    if (got == 0) return false;
    if (errno != EINTR) {
      file->failed = true;
      return false;
    }
  }
}

// Copies the COUNT bytes at FROM to TO without their carriage returns;
// returns the characters copied.
int copy_text(char *to, const char *from, int count) {
  int length = 0;
  while (count > 0) {
    const void *cr = std::memchr(from, CARRIAGE_RETURN, count);
    int run = cr ? static_cast<int>(static_cast<const char *>(cr) - from) : count;
    std::memcpy(to + length, from, run);
    length += run;
    if (!cr) break;
    from += run + 1;
    count -= run + 1;
  }
  return length;
}

// The quick way through line_file_read: when the read ends within the
// buffered text (a line feed among the next MAX bytes, or MAX bytes without
// a carriage return), the bytes are taken from the buffer in one go. Returns
// the length, or -1 when the read must go character by character.
int read_buffered(line_file *file, char *buffer, int max) {
  if (file->at_end || file->failed) return -1;
  int window = std::min(file->buffered - file->next, max);
  if (window <= 0) return -1;
  const char *from = file->buffer + file->next;
  const void *lf = std::memchr(from, LINE_FEED, window);
  if (lf) {
    // At most MAX bytes, so at most MAX characters: the line feed ends the read.
    int bytes = static_cast<int>(static_cast<const char *>(lf) - from) + 1;
    file->next += bytes;
    return copy_text(buffer, from, bytes);
  }
  if (window < max || std::memchr(from, CARRIAGE_RETURN, window)) return -1;
  std::memcpy(buffer, from, max);
  file->next += max;
  return max;
}

// The index's quick way over the buffered text: every line from the read
// position that ends with a line feed within its first LINE_MAX_CHARS bytes
// and within the buffered text is passed by, and the offset after its line
// feed (where the next line starts) is stored in OUT, at most ROOM of them.
// Carriage returns need no care: a line of at most LINE_MAX_CHARS bytes
// holds at most that many characters. Returns the number stored; the read
// position is then the start of the next line. The line feeds are found
// 64 bytes at a time where the processor allows.
template <typename entry_type>
int pass_buffered_lines(line_file *file, entry_type *out, int room) {
  if (file->at_end || file->failed || room <= 0) return 0;
  const char *text = file->buffer;
  const int end = file->buffered;
  const int64_t base = file->buffer_start;
  int start = file->next;  // of the line in hand
  int stored = 0;
#if defined(__SSE2__)
  const __m128i line_feeds = _mm_set1_epi8(LINE_FEED);
  for (int p = start; p + SCAN_BYTES <= end; p += SCAN_BYTES) {
    uint64_t found = 0;
    for (int k = 0; k < SCAN_BYTES; k += VECTOR_BYTES) {
      __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(text + p + k));
      uint64_t bits = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, line_feeds)));
      found |= bits << k;
    }
    for (; found != 0; found &= found - 1) {
      int lf = p + std::countr_zero(found);
      if (lf - start >= LINE_MAX_CHARS) goto done;  // a long line
      start = lf + 1;
      out[stored++] = static_cast<entry_type>(base + start);
      if (stored == room) goto done;
    }
    if (p + SCAN_BYTES - start >= LINE_MAX_CHARS) goto done;  // a long line
  }
#endif
  // The last bytes of the block (or all of them): one line at a time.
  while (stored < room) {
    int window = std::min(end - start, LINE_MAX_CHARS);
    if (window <= 0) break;
    const void *lf = std::memchr(text + start, LINE_FEED, window);
    if (lf == nullptr) break;
    start = static_cast<int>(static_cast<const char *>(lf) - text) + 1;
    out[stored++] = static_cast<entry_type>(base + start);
  }
#if defined(__SSE2__)
done:
#endif
  file->next = start;
  return stored;
}

}  // namespace

view_state browse_view = {1, 0, 0, false};

line_open_result line_file_open(const char *path, line_file *file) {
  file->fd = -1;
  // Non-blocking, so that a pipe without a writer cannot hold the open.
  int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return LINE_OPEN_MISSING;
  return line_file_adopt(fd, file);
}

line_open_result line_file_adopt(int fd, line_file *file) {
  file->fd = -1;
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return LINE_OPEN_MISSING;
  }
  file->fd = fd;
  file->buffer_start = 0;
  file->buffered = 0;
  file->next = 0;
  file->at_end = false;
  file->failed = false;
  return LINE_OPEN_OK;
}

void line_file_close(line_file *file) {
  if (file->fd >= 0) close(file->fd);
  file->fd = -1;
}

void line_file_seek(line_file *file, int64_t offset) {
  file->at_end = false;
  file->failed = false;
  // A position inside the buffered block needs no new read.
  if (offset >= file->buffer_start && offset < file->buffer_start + file->buffered) {
    file->next = static_cast<int>(offset - file->buffer_start);
    return;
  }
  file->buffer_start = offset;
  file->buffered = 0;
  file->next = 0;
}

int64_t line_file_tell(const line_file *file) { return file->buffer_start + file->next; }

int line_file_getc(line_file *file) {
  if (file->at_end || file->failed) return NO_CHAR;
  for (;;) {
    if (file->next >= file->buffered && !refill(file)) {
      file->at_end = !file->failed;
      return NO_CHAR;
    }
    // The buffered text ends before a Ctrl-Z, so every byte here is text.
    unsigned char byte = static_cast<unsigned char>(file->buffer[file->next]);
    ++file->next;
    if (byte != CARRIAGE_RETURN) return byte;
  }
}

int line_file_read(line_file *file, char *buffer, int max) {
  int length = read_buffered(file, buffer, max);
  if (length < 0) {
    length = 0;
    while (length < max) {
      int ch = line_file_getc(file);
      if (ch == NO_CHAR) break;
      buffer[length++] = static_cast<char>(ch);
      if (ch == LINE_FEED) break;
    }
  }
  buffer[length] = '\0';
  return length;
}

bool build_line_index(line_file *file) {
  browse_view.column_shift = 0;
  browse_view.rows_shown = 0;
  browse_view.view_moved = false;
  index_data.count = 0;
  index_data.truncated = false;
  index_data.is_wide = false;
  use_fixed_tables();
  line_file_seek(file, 0);

  store_entry(index_data.count++, line_file_tell(file));
  index_rest(file);
  return !file->failed;
}

int line_index_extend(line_file *file) {
  line_index_data &d = index_data;
  if (d.truncated) return 0;
  const int before = d.count;
  // The last line is indexed again from its start: the file may have ended
  // in the middle of it.
  const int restart = d.count > 0 ? d.count - 1 : 0;
  line_file_seek(file, entry(restart));
  d.count = restart;
  store_entry(d.count++, line_file_tell(file));
  index_rest(file);
  if (file->failed) {
    // What was indexed before stays.
    d.count = std::max(d.count, before);
    return 0;
  }
  return std::max(d.count - before, 0);
}

namespace {

void index_rest(line_file *file) {
  char line[LINE_BUFFER_SIZE];
  line_index_data &d = index_data;
  for (;;) {
    if (file->at_end || file->failed || !room_for(d.count)) break;
    int room = d.capacity - d.count;
    int passed = 0;
    if (d.is_wide)
      passed = pass_buffered_lines(file, d.wide + d.count, room);
    else if (file->buffer_start + file->buffered <= narrow_limit())
      passed = pass_buffered_lines(file, d.narrow + d.count, room);
    if (passed > 0) {
      d.count += passed;
      continue;
    }
    // A line that runs past the buffered text or is long, or offsets that
    // outgrow 32 bits: read as a line.
    if (line_file_read(file, line, LINE_MAX_CHARS) == 0) break;
    store_entry(d.count++, line_file_tell(file));
  }
  if (index_data.count == index_data.capacity && line_file_getc(file) != NO_CHAR)
    index_data.truncated = true;
  --index_data.count;
}

}  // namespace

int64_t line_offset(int n) {
  if (n < 1 || n > index_data.count + 1) return -1;
  return entry(n - 1);
}

int line_count() { return index_data.count; }

int line_at_offset(int64_t offset) {
  return entries_up_to(0, index_data.count, offset);
}

bool line_file_view(line_file *file, int first, const char **text, int *end) {
  *text = nullptr;
  *end = first;
  if (first < 1 || first > index_data.count) return false;
  int64_t start = entry(first - 1);
  // The block read for the lines before serves while line FIRST lies whole
  // in it and less than half of it has been used; else a block is read
  // from the line's start.
  bool reuse = start >= file->buffer_start && entry(first) <= file->buffer_start + file->buffered &&
               start - file->buffer_start <= LINE_FILE_BUFFER_SIZE / 2;
  file->at_end = false;
  file->failed = false;
  if (!reuse) {
    file->buffer_start = start;
    file->buffered = 0;
    if (!refill(file)) return false;
  }
  file->next = static_cast<int>(start - file->buffer_start);
  // Line n lies whole in the block when its successor starts within it.
  int64_t limit = file->buffer_start + file->buffered;
  *end = first + entries_up_to(first, index_data.count + 1, limit);
  if (*end == first) return false;
  *text = file->buffer + file->next;
  return true;
}

bool index_truncated() { return index_data.truncated; }

void line_index_set_narrow_limit(int64_t limit) { index_data.test_limit = limit; }

void line_index_set_unlimited(bool on) { index_data.unlimited = on; }

void line_index_reset() {
  use_fixed_tables();
  index_data.unlimited = false;
  index_data.count = 0;
  index_data.truncated = false;
  index_data.is_wide = false;
  index_data.narrow[0] = 0;
  index_data.test_limit = 0;
  browse_view = {1, 0, 0, false};
}

namespace {
constexpr int DISPLAY_MARGIN_COLS = 3;  // the page window's borders and the column before the text
}  // namespace

int display_text_chars() { return kit_cols() - DISPLAY_MARGIN_COLS; }
int display_read_chars() { return display_text_chars() - 1; }

bool read_display_line(char *buffer, int n, line_file *file, int *length) {
  *length = 0;
  buffer[0] = '\0';
  int64_t start = line_offset(n);
  if (start < 0 || n > index_data.count) return false;
  line_file_seek(file, start);
  for (int skipped = 0; skipped < browse_view.column_shift; ++skipped) {
    int ch = line_file_getc(file);
    if (ch == NO_CHAR) return !file->failed;
    if (ch == LINE_FEED) return true;
  }
  // The file may end right after the skipped part: the line was exactly
  // column_shift characters long and shows as an empty text.
  *length = line_file_read(file, buffer, display_read_chars());
  return !file->failed;
}

bool read_search_line(char *buffer, int n, line_file *file, int *length) {
  *length = 0;
  buffer[0] = '\0';
  int64_t start = line_offset(n);
  if (start < 0 || n > index_data.count) return false;
  line_file_seek(file, start);
  *length = line_file_read(file, buffer, LINE_MAX_CHARS);
  return *length > 0;
}
