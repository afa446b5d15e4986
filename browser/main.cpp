// browse FILE: shows a text file read-only on the 80x25 colour screen.
#include "browser/browse.h"
#include "browser/kit/backend.h"
#include "browser/kit/curses_backend.h"
#include "browser/util/tagmem.h"
#include "quarry_version.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr int EXIT_NO_ARGUMENT = 99;
constexpr int EXIT_OPTION = 0;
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

}  // namespace

int main(int argc, char **argv) {
  if (argc < 2) {
    std::fputs(NO_ARGUMENT, stdout);
    return EXIT_NO_ARGUMENT;
  }
  if (std::strcmp(argv[1], "--help") == 0) {
    std::fputs(USAGE_TEXT, stdout);
    return EXIT_OPTION;
  }
  if (std::strcmp(argv[1], "--version") == 0) {
    std::fputs(VERSION_TEXT, stdout);
    return EXIT_OPTION;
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
