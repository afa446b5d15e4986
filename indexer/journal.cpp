// Journal and error log. Each log is opened by its first use in a run and
// then kept open; every entry is formed in memory and, in a sequential
// build, handed to the system with one unbuffered write, so an entry is
// complete in the file before the builder goes on, exactly as if the log
// were opened and closed around it. A build on several workers gathers the
// entries into blocks (gathered_file.h) instead.
#include "indexer/journal.h"

#include "format/fd_io.h"
#include "indexer/console.h"
#include "indexer/gathered_file.h"
#include "indexer/jobs.h"
#include "indexer/reports.h"
#include "indexer/text_format.h"
#include "indexer/thread_guard.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>
#include <ctime>
#include <thread>

namespace {

constexpr int NO_FILE = -1;
constexpr mode_t NEW_FILE_MODE = 0666;  // as a stream open creates a file (less the umask)

// One entry being formed: grows as needed and keeps its room for the next.
class entry_text {
 public:
  ~entry_text() { std::free(data_); }
  void clear() { size_ = 0; }
  const char *data() const { return data_; }
  size_t size() const { return size_; }
  void add(const char *text, size_t length) {
    if (size_ + length > capacity_) grow(size_ + length);
    std::memcpy(data_ + size_, text, length);
    size_ += length;
  }
  entry_text &operator+=(const char *text) {
    add(text, std::strlen(text));
    return *this;
  }
  entry_text &operator+=(char c) {
    add(&c, 1);
    return *this;
  }

 private:
  void grow(size_t needed) {
    size_t capacity = capacity_ == 0 ? ENTRY_START_ROOM : capacity_;
    while (capacity < needed) capacity *= 2;
    char *data = static_cast<char *>(std::realloc(data_, capacity));
    if (data == nullptr) {
      fail_console(reports::JOURNAL_MEMORY);
    }
    data_ = data;
    capacity_ = capacity;
  }

  static constexpr size_t ENTRY_START_ROOM = 256;
  char *data_ = nullptr;
  size_t size_ = 0;
  size_t capacity_ = 0;
};

struct journal_state {
  int16_t open_files;     // fopenlog successes minus indx_fclose calls
  bool journal_fresh;     // next journal open empties it ("wb")
  bool error_log_fresh;   // next error-log open empties it ("wb")
  int journal_fd;         // the journal once opened in this run, else NO_FILE
  int error_log_fd;       // the error log once opened in this run, else NO_FILE
  entry_text entry;       // the entry being formed; its room is reused
  gathered_file journal_blocks;    // the journal's entries, on several workers
  gathered_file error_log_blocks;  // the error log's
};

journal_state state = {0, true, true, NO_FILE, NO_FILE, {}, {}, {}};

// The slots whose addresses name the files the build's thread journals for
// its workers: as many as such files were ever open at once in the journal's
// order (a text file and its run file, a test open). Each lives until the
// process ends, so its address is never a stream's.
struct name_slots {
  std::vector<std::unique_ptr<char>> all;
  std::vector<const void *> free;
};

name_slots &worker_names() {
  static name_slots slots;
  return slots;
}

const char *or_blank(const char *text) { return (text == nullptr || *text == '\0') ? " " : text; }

constexpr int MAX_FAIL_CLEANUPS = 4;
void (*fail_cleanups[MAX_FAIL_CLEANUPS])() = {};

constexpr size_t FAILURE_MEMORY_BYTES = 1 << 20;
void *failure_memory = nullptr;  // given back by indexer_fail

// The thread the program started on (static initialisation runs there).
const std::thread::id build_thread = std::this_thread::get_id();

// Creations of files under way on the workers; the gate.
std::atomic<int> creations{0};
std::atomic<bool> creation_closed{false};
constexpr long CREATION_POLL_NANOSECONDS = 1000000;  // 1 ms
constexpr int CREATION_POLLS = 5000;                 // 5 s at most

// Opens log NAME for the entry to be written: emptied when *FRESH is set
// (which is cleared, also when the open fails), else for appending. Every
// entry is appended.
int open_log(const char *name, bool *fresh) {
  int fd = open_regular_file(name, *fresh ? "wb" : "ab");
  *fresh = false;
  if (fd < 0) return NO_FILE;
  int flags = fcntl(fd, F_GETFL);
  if (flags >= 0) fcntl(fd, F_SETFL, flags | O_APPEND);
  return fd;
}

// A log kept open for the build: on several workers its entries are
// gathered into BLOCKS from now on.
int open_kept_log(const char *name, bool *fresh, gathered_file &blocks) {
  int fd = open_log(name, fresh);
  if (fd == NO_FILE || build_jobs() <= 1) return fd;
  struct stat info;
  blocks.start(fd, fstat(fd, &info) == 0 ? info.st_size : 0);
  return fd;
}

// Hands TEXT to FD with one write (more only if the system takes a part),
// or to BLOCKS when they gather FD's entries. What the system refuses is
// lost, as a failed stream write would lose it.
void write_entry(int fd, gathered_file &blocks, const entry_text &text) {
  if (blocks.gathering()) {
    blocks.put(text.data(), text.size());
    return;
  }
  write_all(fd, text.data(), text.size());
}

void append_number(entry_text &text, long value) {
  char digits[NUMBER_TEXT_ROOM];
  auto [end, error] = std::to_chars(digits, digits + sizeof digits, value);
  (void)error;  // the room holds any long
  text.add(digits, static_cast<size_t>(end - digits));
}

// The stream as the pointer conversion shows it: "0x" and lowercase hex
// digits, "(nil)" for none.
void append_pointer(entry_text &text, const void *stream) {
  if (stream == nullptr) {
    text += "(nil)";
    return;
  }
  char digits[NUMBER_TEXT_ROOM];
  auto [end, error] =
      std::to_chars(digits, digits + sizeof digits, reinterpret_cast<uintptr_t>(stream), 16);
  (void)error;
  text += "0x";
  text.add(digits, static_cast<size_t>(end - digits));
}

}  // namespace

void journal_note_open(const void *stream, const char *path, const char *mode, const char *role,
                       const char *label) {
  ++state.open_files;
  if (state.journal_fd == NO_FILE)
    state.journal_fd = open_kept_log(JOURNAL_NAME, &state.journal_fresh, state.journal_blocks);
  if (state.journal_fd == NO_FILE) {
    std::fputs(reports::JOURNAL_OPEN, stdout);
    console_wait_key();
    return;
  }
  entry_text &e = state.entry;
  e.clear();
  e += "\r\nOPENING ";
  append_pointer(e, stream);
  e += "  ";
  e += path;
  e += "  ";
  e += mode;
  e += "  ";
  e += role;
  e += "  ";
  e += label;
  e += "   files open=";
  append_number(e, state.open_files);
  write_entry(state.journal_fd, state.journal_blocks, e);
}

void journal_note_close(const void *stream, const char *label) {
  --state.open_files;
  int fd = state.journal_fd;
  bool kept = true;
  if (fd == NO_FILE) {
    // A close never empties the journal; before the run's first open it
    // appends to what is there and leaves the emptying to that open.
    bool never_emptied = false;
    kept = !state.journal_fresh;
    fd = kept ? open_kept_log(JOURNAL_NAME, &never_emptied, state.journal_blocks)
              : open_log(JOURNAL_NAME, &never_emptied);
    if (kept) state.journal_fd = fd;
  }
  if (fd == NO_FILE) return;
  entry_text &e = state.entry;
  e.clear();
  e += "\r\n          CLOSING  ";
  append_pointer(e, stream);
  e += ' ';
  e += label;
  e += "  files open =";
  append_number(e, state.open_files);
  if (kept) {
    write_entry(fd, state.journal_blocks, e);
  } else {
    write_all(fd, e.data(), e.size());
    close(fd);
  }
}

const void *journal_note_worker_open(const char *path, const char *mode, const char *role,
                                     const char *label) {
  name_slots &slots = worker_names();
  if (slots.free.empty()) {
    slots.all.push_back(std::make_unique<char>());
    slots.free.push_back(slots.all.back().get());
  }
  const void *name = slots.free.back();
  slots.free.pop_back();
  journal_note_open(name, path, mode, role, label);
  return name;
}

void journal_note_worker_close(const void *name, const char *label) {
  journal_note_close(name, label);
  worker_names().free.push_back(name);
}

int open_regular_file(const char *path, const char *mode) {
  const bool reading = mode[0] == 'r';
  // O_NONBLOCK: a named pipe or a device opens at once (and is then
  // refused) instead of waiting for a writer or a line.
  int flags = O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
  if (reading) {
    flags |= O_RDONLY;
  } else {
    flags |= O_WRONLY | O_CREAT | O_NOFOLLOW;
    if (mode[0] == 'a') flags |= O_APPEND;
  }
  if (!reading) enter_file_creation();
  int fd = open(path, flags, NEW_FILE_MODE);
  if (!reading) leave_file_creation();
  if (fd < 0) return -1;
  struct stat info;
  int refused = 0;
  if (fstat(fd, &info) != 0)
    refused = errno;
  else if (S_ISDIR(info.st_mode))
    refused = EISDIR;
  else if (!S_ISREG(info.st_mode) || (!reading && info.st_nlink > 1))
    refused = EPERM;
  else if (mode[0] == 'w' && info.st_size > 0 && ftruncate(fd, 0) != 0)
    refused = errno;
  if (refused != 0) {
    close(fd);
    errno = refused;
    return -1;
  }
  // O_NONBLOCK stays: it changes nothing for a regular file.
  return fd;
}

FILE *open_regular_stream(const char *path, const char *mode) {
  int fd = open_regular_file(path, mode);
  if (fd < 0) return nullptr;
  FILE *stream = fdopen(fd, mode);
  if (stream == nullptr) close(fd);
  return stream;
}

FILE *fopenlog_as(const char *path, const char *shown, const char *mode, const char *role,
                  const char *label) {
  FILE *stream = open_regular_stream(path, mode);
  if (stream != nullptr) journal_note_open(stream, shown, mode, role, label);
  return stream;
}

FILE *fopenlog(const char *path, const char *mode, const char *role, const char *label) {
  return fopenlog_as(path, path, mode, role, label);
}

int indx_fclose(FILE *stream, const char *label) {
  journal_note_close(stream, label);
  return std::fclose(stream);
}

void report_error(int16_t code, const char *message, const char *second, const char *third,
                  int16_t number) {
  if (state.error_log_fd == NO_FILE)
    state.error_log_fd =
        open_kept_log(ERROR_LOG_NAME, &state.error_log_fresh, state.error_log_blocks);
  const char *m = or_blank(message), *s = or_blank(second), *t = or_blank(third);
  if (console_shows_report(number)) std::printf("\n%s %s %s", m, s, t);
  if (state.error_log_fd == NO_FILE) return;
  entry_text &e = state.entry;
  e.clear();
  e += '\n';
  append_number(e, code);
  e += "  ";
  e += m;
  e += "  ";
  e += s;
  e += "  ";
  e += t;
  e += ' ';
  append_number(e, number);
  write_entry(state.error_log_fd, state.error_log_blocks, e);
}

int16_t journal_open_count() { return state.open_files; }

void journal_reset() {
  state.journal_blocks.stop();
  state.error_log_blocks.stop();
  if (state.journal_fd != NO_FILE) close(state.journal_fd);
  if (state.error_log_fd != NO_FILE) close(state.error_log_fd);
  state.open_files = 0;
  state.journal_fresh = true;
  state.error_log_fresh = true;
  state.journal_fd = NO_FILE;
  state.error_log_fd = NO_FILE;
}

void on_indexer_fail(void (*cleanup)()) {
  if (cleanup == nullptr) {
    for (auto &slot : fail_cleanups) slot = nullptr;
    return;
  }
  for (auto &slot : fail_cleanups) {
    if (slot == cleanup) return;
    if (slot == nullptr) {
      slot = cleanup;
      return;
    }
  }
}

void keep_failure_memory() {
  if (failure_memory == nullptr) failure_memory = std::malloc(FAILURE_MEMORY_BYTES);
}

bool on_build_thread() { return std::this_thread::get_id() == build_thread; }

void enter_file_creation() {
  // The build's own thread is the one that closes the gate (its signal
  // handler runs there): it is never waited for.
  if (on_build_thread()) return;
  for (;;) {
    creations.fetch_add(1);
    if (!creation_closed.load()) return;
    creations.fetch_sub(1);
    // the build is ending by a signal: this thread waits for the end
    // (its signals are blocked, so nothing wakes it)
    for (;;) pause();
  }
}

void leave_file_creation() {
  if (!on_build_thread()) creations.fetch_sub(1);
}

void close_file_creation() {
  creation_closed.store(true);
  timespec pause_time = {0, CREATION_POLL_NANOSECONDS};
  for (int i = 0; i < CREATION_POLLS && creations.load() > 0; ++i)
    nanosleep(&pause_time, nullptr);
}

void indexer_fail() {
  std::free(failure_memory);  // what the failure's own steps may take
  failure_memory = nullptr;
  thread_guard::end_guarded_threads();  // before anything is cleaned up or the process ends
  flush_gathered_files();
  for (auto &slot : fail_cleanups) {
    void (*cleanup)() = slot;
    slot = nullptr;  // once, also if the cleanup itself fails
    if (cleanup != nullptr) cleanup();
  }
  std::fflush(stdout);
  std::exit(1);
}

namespace {
// The terminal's modes while a key wait holds it without echo, for a
// signal that ends the build during the wait.
termios key_wait_modes;
volatile sig_atomic_t key_wait_active = 0;
}  // namespace

void console_wait_key() {
  flush_gathered_files();  // what the user may look at while the build waits
  std::fflush(stdout);
  termios saved;
  if (!isatty(STDIN_FILENO) || tcgetattr(STDIN_FILENO, &saved) != 0) return;
  termios raw = saved;
  raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  key_wait_modes = saved;
  key_wait_active = 1;
  tcsetattr(STDIN_FILENO, TCSANOW, &raw);
  unsigned char byte;
  (void)!read(STDIN_FILENO, &byte, 1);
  tcsetattr(STDIN_FILENO, TCSANOW, &saved);
  key_wait_active = 0;
}

void console_give_back_at_signal() {
  if (key_wait_active) tcsetattr(STDIN_FILENO, TCSANOW, &key_wait_modes);
}
