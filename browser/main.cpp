// browse FILE: shows a text file read-only on a colour screen of the terminal's size.
#include "browser/browse.h"
#include "browser/line_index.h"
#include "browser/options.h"
#include "ui/kit/backend.h"
#include "ui/kit/curses_backend.h"
#include "ui/util/tagmem.h"
#include "quarry_version.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <atomic>
#include <new>
#include <csignal>
#include <fcntl.h>
#include <string>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr int EXIT_NO_ARGUMENT = 99;
constexpr int EXIT_OPTION = 0;
constexpr int EXIT_WRITE_ERROR = 1;  // the option's text could not be written
constexpr int EXIT_INPUT_FAILED = 1; // standard input could not be copied, no terminal for keys
constexpr size_t COPY_BLOCK = 65536; // bytes of standard input copied at a time
constexpr char PROGRAM[] = "browse";
constexpr char NO_ARGUMENT[] = "Not enough args supplied";
constexpr char VERSION_TEXT[] = "browse " QUARRY_VERSION "\n";
constexpr char USAGE_TEXT[] =
    "Usage: browse [OPTION]... [FILE]\n"
    "Shows the text file FILE read-only on a colour screen as large as the\n"
    "terminal (at least 80x24); without FILE (when standard input is not a\n"
    "terminal) or with -, what comes on standard input, as it comes, the keys\n"
    "then coming from the terminal.\n"
    "\n"
    "  +N          line N at the top of the first page\n"
    "  -p TEXT     open at the first hit of TEXT, as S would find it (from line N\n"
    "              with +N)\n"
    "  -u          UTF-8 text as characters, a wide one in two columns\n"
    "  -t [N]      tabs to stops every N columns (8 without N)\n"
    "  -a          every line of the file, past the first 15,000 too\n"
    "  --          the end of the options\n"
    "Options in the environment variable BROWSE come first (BROWSE='-u -t8 -a').\n"
    "\n"
    "  Up, Down        one line          Left, Right  eight columns sideways\n"
    "  PgUp, PgDn      one page          Home, End    first, last page\n"
    "  S               search (letter case ignored)   N  next hit\n"
    "  Esc             end\n"
    "As in less: q, Q end; Space, f, Ctrl-F a page down, b, Ctrl-B up; d, u half\n"
    "a page down, up; j, Enter, e a line down, k, y up; g, < the first page, G, >\n"
    "the last, or line N when a number N is typed first; / search; ? search\n"
    "backward; n next hit.\n"
    "\n"
    "  browse --help      this text\n"
    "  browse --version   the version\n";

// The --help or --version text reached standard output, closed after it
// (a full disk or /dev/full refuses the write); else a message on
// standard error.
bool option_text_written() {
  if (std::fflush(stdout) == 0 && !std::ferror(stdout) && std::fclose(stdout) == 0) return true;
  std::fprintf(stderr, "%s: cannot write to standard output: %s\n", PROGRAM, std::strerror(errno));
  return false;
}

// How far the copier may write, shared with it: the copy keeps at most
// COPY_AHEAD bytes ahead of where the page has come, so that an endless
// input (yes | browse -a -) neither fills the disk nor makes the line index
// grow without end; the page going further (End to the last line copied)
// lets it run on.
constexpr int64_t COPY_AHEAD = 16 << 20;
constexpr useconds_t HELD_WAIT_US = 5000;  // the copier looks at the gate again after this
struct copy_gate {
  std::atomic<int64_t> allowed;  // bytes of the copy it may have written
};
static_assert(std::atomic<int64_t>::is_always_lock_free, "the gate is shared between processes");

// The copy of standard input: a temporary file that has no name (removed at
// once, so that nothing is left behind however browse ends), written by a
// child process as the input comes, while browse reads it.
struct input_copy {
  int fd = -1;         // reads the copy from its start
  pid_t copier = -1;   // the child that writes it
  bool ended = false;  // the copier has ended, with
  int status = 0;      // this status
  copy_gate *gate = nullptr;  // shared with the copier
};

// Exit statuses of the copier, told after the browse.
constexpr int COPIED_WHOLE = 0;
constexpr int COPY_READ_FAILED = 2;
constexpr int COPY_WRITE_FAILED = 3;
constexpr int FIRST_PAGE_LINES = 21;    // the first page waits for these ...
constexpr int FIRST_PAGE_WAIT_MS = 1000;  // ... or this long, or the input's end
constexpr int WAIT_STEP_MS = 10;

// Counts the lines of the copy as the line index will cut them (a line
// feed ends one, and so do 499 characters without one; carriage returns
// are no characters; a Ctrl-Z byte ends the text), so that the copy can
// stop where the index stops.
struct line_counter {
  long long lines = 0;
  int characters = 0;  // of the line in hand
  bool text_ended = false;

  // Takes BYTES; returns how many of them are needed, all of them unless
  // the text has ended or LIMIT lines are whole within them (then one byte
  // more, if there is one, so that the index sees that more comes).
  size_t take(const char *bytes, size_t count, long long limit) {
    for (size_t i = 0; i < count; ++i) {
      if (lines >= limit) return i + 1;
      char c = bytes[i];
      if (c == LINE_END_OF_TEXT) {
        text_ended = true;
        return i + 1;
      }
      if (c == '\r') continue;
      if (c == '\n' || ++characters == LINE_MAX_CHARS) {
        ++lines;
        characters = 0;
      }
    }
    return count;
  }
};

// Writes the COUNT bytes at BYTES to FD, the copy being WRITTEN bytes long,
// never past what GATE allows (waiting for more room); false after a
// write error.
bool write_gated(int fd, const char *bytes, ssize_t count, int64_t &written, copy_gate *gate) {
  for (ssize_t done = 0; done < count;) {
    int64_t room = gate->allowed.load(std::memory_order_acquire) - written;
    if (room <= 0) {
      usleep(HELD_WAIT_US);
      continue;
    }
    size_t size = static_cast<size_t>(std::min<int64_t>(count - done, room));
    ssize_t put = write(fd, bytes + done, size);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    done += put;
    written += put;
  }
  return true;
}

// The copier: standard input to FD until its end, or until the copy holds
// more lines than the index takes (LIMIT; none when it is below 0), as far
// as GATE lets it at a time; never returns.
[[noreturn]] void copy_until_end(int fd, long long limit, copy_gate *gate) {
  // A file size limit must end the copy with a write error, not the process.
  signal(SIGXFSZ, SIG_IGN);
  prctl(PR_SET_PDEATHSIG, SIGTERM);
  static char block[COPY_BLOCK];
  line_counter counter;
  int64_t written = 0;
  for (;;) {
    ssize_t got = read(STDIN_FILENO, block, sizeof block);
    if (got == 0) _exit(COPIED_WHOLE);
    if (got < 0) {
      if (errno == EINTR) continue;
      _exit(COPY_READ_FAILED);
    }
    bool enough = false;
    if (limit >= 0) {
      size_t needed = counter.take(block, static_cast<size_t>(got), limit);
      enough = needed < static_cast<size_t>(got) || counter.text_ended || counter.lines > limit;
      got = static_cast<ssize_t>(needed);
    } else if (const void *stop = std::memchr(block, LINE_END_OF_TEXT, static_cast<size_t>(got))) {
      // Every line is taken, but nothing after the byte that ends the text:
      // the copy would only wait at its gate for a page that never comes.
      got = static_cast<const char *>(stop) - block + 1;
      enough = true;
    }
    if (!write_gated(fd, block, got, written, gate)) _exit(COPY_WRITE_FAILED);
    if (enough) _exit(COPIED_WHOLE);
  }
}

// Waits until the copy holds a first page of lines, the copier has ended or
// a second has passed.
void wait_for_first_page(input_copy &copy) {
  int lines = 0;
  off_t counted = 0;
  char block[COPY_BLOCK / 16];
  for (int waited = 0; waited < FIRST_PAGE_WAIT_MS; waited += WAIT_STEP_MS) {
    ssize_t got;
    while ((got = pread(copy.fd, block, sizeof block, counted)) > 0) {
      lines += static_cast<int>(std::count(block, block + got, '\n'));
      counted += got;
    }
    if (lines >= FIRST_PAGE_LINES) return;
    if (waitpid(copy.copier, &copy.status, WNOHANG) == copy.copier) {
      copy.ended = true;
      return;
    }
    usleep(WAIT_STEP_MS * 1000);
  }
}

// Starts the copy of standard input; false after a message on standard
// error when no temporary file can be had.
bool start_input_copy(input_copy *copy, long long limit) {
  const char *folder = std::getenv("TMPDIR");
  std::string name = std::string(folder != nullptr && folder[0] != '\0' ? folder : "/tmp") +
                     "/browse-stdin-XXXXXX";
  int fd = mkstemp(name.data());
  if (fd < 0) {
    std::fprintf(stderr, "%s: cannot make a temporary file for standard input: %s\n", PROGRAM,
                 std::strerror(errno));
    return false;
  }
  unlink(name.c_str());
  void *shared = mmap(nullptr, sizeof(copy_gate), PROT_READ | PROT_WRITE,
                      MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  if (shared == MAP_FAILED) {
    std::fprintf(stderr, "%s: cannot copy standard input: %s\n", PROGRAM, std::strerror(errno));
    close(fd);
    return false;
  }
  auto *gate = new (shared) copy_gate{};
  gate->allowed.store(COPY_AHEAD);
  std::fflush(nullptr);
  pid_t child = fork();
  if (child < 0) {
    std::fprintf(stderr, "%s: cannot copy standard input: %s\n", PROGRAM, std::strerror(errno));
    munmap(shared, sizeof(copy_gate));
    close(fd);
    return false;
  }
  if (child == 0) copy_until_end(fd, limit, gate);
  copy->fd = fd;
  copy->copier = child;
  copy->gate = gate;
  return true;
}

// Ends the copier if it still runs and tells, after the browse, when the
// copy did not reach the input's end: false then.
bool finish_input_copy(input_copy &copy) {
  int status = copy.status;
  if (!copy.ended) {
    pid_t done = waitpid(copy.copier, &status, WNOHANG);
    if (done == 0) {
      kill(copy.copier, SIGTERM);
      waitpid(copy.copier, &status, 0);
      return true;  // browse ended before the input did
    }
    if (done < 0) return true;
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) == COPIED_WHOLE) return true;
  std::fprintf(stderr, "%s: standard input was browsed only as far as it could be %s\n", PROGRAM,
               WEXITSTATUS(status) == COPY_READ_FAILED ? "read" : "copied to a temporary file");
  return false;
}

// The copy being browsed, for the feed's functions.
input_copy *browsed_copy = nullptr;

// The page came to byte OFFSET: the copy may run on to COPY_AHEAD past it.
void copy_viewed(int64_t offset) {
  copy_gate *gate = browsed_copy->gate;
  int64_t wanted = offset + COPY_AHEAD;
  int64_t allowed = gate->allowed.load(std::memory_order_relaxed);
  if (wanted > allowed) gate->allowed.store(wanted, std::memory_order_release);
}

// The copier still runs: more of the input may come.
bool copy_goes_on() {
  input_copy &copy = *browsed_copy;
  if (!copy.ended && waitpid(copy.copier, &copy.status, WNOHANG) == copy.copier) copy.ended = true;
  return !copy.ended;
}

constexpr browse_feed COPY_FEED = {copy_viewed, copy_goes_on};

// Standard input (the copier has its own) is replaced by the terminal, from
// which the keys then come. False, after a message, when there is none.
bool keys_from_terminal() {
  int tty = open("/dev/tty", O_RDONLY | O_CLOEXEC);
  if (tty < 0 || dup2(tty, STDIN_FILENO) < 0) {
    std::fprintf(stderr, "%s: no terminal to read the keys from (/dev/tty): %s\n", PROGRAM,
                 std::strerror(errno));
    if (tty >= 0) close(tty);
    return false;
  }
  if (tty != STDIN_FILENO) close(tty);
  return true;
}

}  // namespace

int main(int argc, char **argv) {
  browse_options options =
      browse_parse_options(std::getenv("BROWSE"), argc, argv, isatty(STDIN_FILENO) != 0);
  switch (options.request) {
    case REQUEST_NO_ARGUMENT:
      std::fputs(NO_ARGUMENT, stdout);
      return EXIT_NO_ARGUMENT;
    case REQUEST_HELP:
      std::fputs(USAGE_TEXT, stdout);
      return option_text_written() ? EXIT_OPTION : EXIT_WRITE_ERROR;
    case REQUEST_VERSION:
      std::fputs(VERSION_TEXT, stdout);
      return option_text_written() ? EXIT_OPTION : EXIT_WRITE_ERROR;
    case REQUEST_BAD_OPTION:
      std::fprintf(stderr, "%s: %s\nTry '%s --help'.\n", PROGRAM, options.error.c_str(), PROGRAM);
      return EXIT_NO_ARGUMENT;
    case REQUEST_BROWSE:
      break;
  }
  browse_settings settings;
  settings.start_line = options.start_line;
  settings.pattern = options.has_pattern ? options.pattern.c_str() : nullptr;
  settings.utf8 = options.utf8;
  settings.tab_width = options.tab_width;
  settings.all_lines = options.all_lines;
  input_copy copy;
  if (options.from_stdin) {
    if (!start_input_copy(&copy, options.all_lines ? -1 : LINE_INDEX_MAX_LINES))
      return EXIT_INPUT_FAILED;
    if (!keys_from_terminal()) {
      finish_input_copy(copy);
      return EXIT_INPUT_FAILED;
    }
    wait_for_first_page(copy);
    settings.fd = copy.fd;
    settings.grows = true;
    browsed_copy = &copy;
    settings.feed = &COPY_FEED;
  }
  kit_backend *backend = curses_backend_start(PROGRAM);
  if (!backend) {
    if (options.from_stdin) finish_input_copy(copy);
    return CURSES_EXIT_NO_TERMINAL;
  }
  kit_attach(backend);
  // A tag error prints to standard error: leave the screen to the shell first.
  tagmem_set_error_hook(kit_end);
  browse_result result = browse_file(options.file.c_str(), settings);
  curses_backend_end();
  if (options.from_stdin && !finish_input_copy(copy)) return EXIT_INPUT_FAILED;
  return browse_exit_status(result);
}
