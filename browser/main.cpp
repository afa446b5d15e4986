// browse FILE: shows a text file read-only on the 80x25 colour screen.
#include "browser/browse.h"
#include "browser/options.h"
#include "browser/kit/backend.h"
#include "browser/kit/curses_backend.h"
#include "browser/util/tagmem.h"
#include "quarry_version.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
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
    "Shows the text file FILE read-only on an 80x25 colour screen; without FILE\n"
    "(when standard input is not a terminal) or with -, what comes on standard\n"
    "input, the keys then coming from the terminal.\n"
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
    "As in less: q, Q end; Space, f a page down, b up; j, Enter, e a line down,\n"
    "k, y up; g, < the first page, G, > the last, or line N when a number N is\n"
    "typed first; / search; n next hit.\n"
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

// Copies standard input, as it comes, to a temporary file that has no name
// (removed at once, so that nothing is left behind however browse ends) and
// returns a descriptor reading it from its start; -1 after a message on
// standard error when it cannot be made or written.
int copy_standard_input() {
  const char *folder = std::getenv("TMPDIR");
  std::string name = std::string(folder != nullptr && folder[0] != '\0' ? folder : "/tmp") +
                     "/browse-stdin-XXXXXX";
  int fd = mkstemp(name.data());
  if (fd < 0) {
    std::fprintf(stderr, "%s: cannot make a temporary file for standard input: %s\n", PROGRAM,
                 std::strerror(errno));
    return -1;
  }
  unlink(name.c_str());
  static char block[COPY_BLOCK];
  for (;;) {
    ssize_t got = read(STDIN_FILENO, block, sizeof block);
    if (got == 0) break;
    if (got < 0) {
      if (errno == EINTR) continue;
      std::fprintf(stderr, "%s: cannot read standard input: %s\n", PROGRAM, std::strerror(errno));
      close(fd);
      return -1;
    }
    for (ssize_t done = 0; done < got;) {
      ssize_t put = write(fd, block + done, static_cast<size_t>(got - done));
      if (put < 0 && errno == EINTR) continue;
      if (put <= 0) {
        std::fprintf(stderr, "%s: cannot copy standard input to a temporary file: %s\n",
                     PROGRAM, put < 0 ? std::strerror(errno) : "nothing written");
        close(fd);
        return -1;
      }
      done += put;
    }
  }
  return fd;
}

// Standard input, read to its end, is replaced by the terminal, from which
// the keys then come. False, after a message, when there is none.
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
  if (options.from_stdin) {
    settings.fd = copy_standard_input();
    if (settings.fd < 0 || !keys_from_terminal()) return EXIT_INPUT_FAILED;
  }
  kit_backend *backend = curses_backend_start(PROGRAM);
  if (!backend) return CURSES_EXIT_NO_TERMINAL;
  kit_attach(backend);
  // A tag error prints to standard error: leave the screen to the shell first.
  tagmem_set_error_hook(kit_end);
  browse_result result = browse_file(options.file.c_str(), settings);
  curses_backend_end();
  return browse_exit_status(result);
}
