// browse FILE: shows a text file read-only on the 80x25 colour screen.
#include "browser/browse.h"
#include "browser/kit/backend.h"
#include "browser/kit/curses_backend.h"
#include "browser/util/tagmem.h"
#include "quarry_version.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

constexpr int EXIT_NO_ARGUMENT = 99;
constexpr int EXIT_OPTION = 0;
constexpr int EXIT_WRITE_ERROR = 1;  // the option's text could not be written
constexpr char PROGRAM[] = "browse";
constexpr char NO_ARGUMENT[] = "Not enough args supplied";
constexpr char VERSION_TEXT[] = "browse " QUARRY_VERSION "\n";
constexpr char USAGE_TEXT[] =
    "Usage: browse FILE\n"
    "Shows the text file FILE read-only on an 80x25 colour screen.\n"
    "\n"
    "  Up, Down        one line          Left, Right  eight columns sideways\n"
    "  PgUp, PgDn      one page          Home, End    first, last page\n"
    "  S               search (letter case ignored)   N  next hit\n"
    "  Esc             end\n"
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

}  // namespace

int main(int argc, char **argv) {
  if (argc < 2) {
    std::fputs(NO_ARGUMENT, stdout);
    return EXIT_NO_ARGUMENT;
  }
  if (std::strcmp(argv[1], "--help") == 0) {
    std::fputs(USAGE_TEXT, stdout);
    return option_text_written() ? EXIT_OPTION : EXIT_WRITE_ERROR;
  }
  if (std::strcmp(argv[1], "--version") == 0) {
    std::fputs(VERSION_TEXT, stdout);
    return option_text_written() ? EXIT_OPTION : EXIT_WRITE_ERROR;
  }
  kit_backend *backend = curses_backend_start(PROGRAM);
  if (!backend) return CURSES_EXIT_NO_TERMINAL;
  kit_attach(backend);
  // A tag error prints to standard error: leave the screen to the shell first.
  tagmem_set_error_hook(kit_end);
  browse_result result = browse_file(argv[1]);
  curses_backend_end();
  return browse_exit_status(result);
}
