// Options, help and version, and the run of the screen.
#include "quarry/cli.h"

#include "ui/kit/backend.h"
#include "ui/kit/curses_backend.h"
#include "finder/index_files.h"
#include "finder/query.h"
#include "finder/set_search.h"
#include "finder/text_hits.h"
#include "quarry/screen.h"

#include <cerrno>
#include <cstring>

namespace {

constexpr const char PROGRAM[] = "quarry";
constexpr const char USAGE_LINE[] = "Usage: quarry [-d DIR] NAME [WORD...]\n";
constexpr const char HELP_TEXT[] =
    "Opens a search screen over the index NAME that wordcat built: type words,\n"
    "see the documents that hold them, open one at its hits.\n"
    "When the folder NAME.set is there, NAME is a set that wordcat --update\n"
    "keeps, shown as one index; the status row says when the set has been\n"
    "updated since quarry opened it.\n"
    "\n"
    "  -d DIR     read the index files from DIR instead of the current folder\n"
    "  --help     print this text and exit\n"
    "  --version  print the version and exit\n"
    "\n"
    "WORDs given are typed into the query field and looked up at once.\n"
    "A word path:GLOB keeps the documents whose text file's path matches\n"
    "GLOB, as wordfind --path GLOB does ('*' matches '/' too).\n"
    "\n"
    "In the list:\n"
    "  typing            the list follows the words (the last one as a prefix\n"
    "                    while the cursor stands at its end and it ends in a\n"
    "                    word character: a letter, a digit, _ or !)\n"
    "  Ctrl-A, Ctrl-E    the cursor to the start, the end of the field\n"
    "  Ctrl-W, Ctrl-U    remove the word before the cursor, clear the field\n"
    "  Up, Down, PgUp, PgDn, Home, End   move in the list\n"
    "  Tab               documents holding all the words (AND) or any (OR)\n"
    "  Ctrl-O            relevance order or document order\n"
    "  Enter             open the document at its first hit\n"
    "  F4                the first hit in the editor\n"
    "  ?, F1             the keys\n"
    "  Esc, q (field empty)   end\n"
    "In a document: N/n next hit, P/p previous hit, v the current hit in the\n"
    "editor, F1/h the keys, the keys of browse, Esc back to the list.\n"
    "\n"
    "The editor is $VISUAL, else $EDITOR, else vi, run as\n"
    "sh -c 'EDITOR \"$@\"' sh +LINE FILE.\n"
    "\n"
    "Exit status: 0 after Esc, 1 without a terminal of at least 80x24, 2 after\n"
    "a usage error or a missing or damaged index file.\n";

// Returns the exit status along with printing, so that quarry_main can return the call itself.
// USAGE_LINE brings its own line end.
int usage_error(const std::string &message) {
  std::fprintf(stderr, "%s: %s\n%sTry 'quarry --help' for more information.\n", PROGRAM,
               message.c_str(), USAGE_LINE);
  return QUARRY_EXIT_TROUBLE;
}

// Exit status after --help or --version: standard output must take the text.
int flushed_output() {
  // The flush brings out a write error that buffering would otherwise hide until after the status
  // was chosen; ferror also catches a failure from an earlier write.
  if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return QUARRY_EXIT_DONE;
  std::fprintf(stderr, "%s: cannot write to standard output: %s\n", PROGRAM, std::strerror(errno));
  return QUARRY_EXIT_TROUBLE;
}

}  // namespace

// Reads left to right and stops at the first --help, --version or error, so whichever comes first
// decides. Options may stand before, between or after the operands until "--" ends them.
quarry_parse quarry_parse_args(const std::vector<std::string> &args, quarry_options &options,
                               std::string &message) {
  std::vector<std::string> operands;
  bool options_done = false;
  for (size_t i = 0; i < args.size(); i++) {
    const std::string &arg = args[i];
    // An empty argument or a lone "-" is too short to be an option and counts as an operand.
    if (options_done || arg.size() < 2 || arg[0] != '-') {
      operands.push_back(arg);
      continue;
    }
    if (arg == "--") {
      options_done = true;
    } else if (arg == "--help") {
      return quarry_parse::help;
    } else if (arg == "--version") {
      return quarry_parse::version;
    } else if (arg.compare(0, 2, "-d") == 0) {
      // Both "-dDIR" and "-d DIR" are taken. In the second form the index moves past the folder,
      // so it is not read again as an operand, and a folder that begins with '-' is accepted. A
      // later folder replaces an earlier one.
      if (arg.size() > 2) {
        options.dir = arg.substr(2);
      } else if (i + 1 < args.size()) {
        options.dir = args[++i];
      }
      if (options.dir.empty()) {
        message = "option '-d' needs a folder";
        return quarry_parse::usage_error;
      }
    } else {
      message = "unknown option '" + arg + "'";
      return quarry_parse::usage_error;
    }
  }
  if (operands.empty()) {
    message = "no index name given";
    return quarry_parse::usage_error;
  }
  // The check above leaves at least one operand, so taking the words from the second one on is
  // valid even when there are none.
  options.name = operands[0];
  options.words.assign(operands.begin() + 1, operands.end());
  return quarry_parse::run;
}

void quarry_print_help(std::FILE *out) { std::fprintf(out, "%s\n%s", USAGE_LINE, HELP_TEXT); }

// Runs in a fixed order: parse, open the index or set, load the noise words, join the query, and
// only then take the terminal. Failures up to that point can therefore print plainly to standard
// error. On the way out the terminal is given back before the files are closed and any damage is
// reported.
int quarry_main(int argc, char **argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  quarry_options options;
  std::string message;
  switch (quarry_parse_args(args, options, message)) {
    case quarry_parse::help:
      quarry_print_help(stdout);
      return flushed_output();
    case quarry_parse::version:
      std::printf("%s\n", QUARRY_VERSION_TEXT);
      return flushed_output();
    case quarry_parse::usage_error:
      return usage_error(message);
    case quarry_parse::run:
      break;
  }

  index_set index;
  set_search set;
  quarry_search search;
  search.index_dir = options.dir;
  // Ends what was opened: the index or every member of the set.
  auto close_all = [&]() {
    index_close(index);
    set_search_close(set);
  };
  try {
    // A set is looked for first, so it wins over a plain index of the same name.
    if (set_exists(options.dir, options.name)) {
      std::string trouble;
      if (!set_search_open_named(set, options.dir, options.name, trouble)) {
        std::fprintf(stderr, "%s: %s\n", PROGRAM, trouble.c_str());
        return QUARRY_EXIT_TROUBLE;
      }
      // SEARCH keeps only pointers to the locals SET and INDEX, so neither may be closed until
      // quarry_screen has returned.
      search.set = &set;
      search.set_name = options.name;
      search.noise_path = set_search_noise_path(set);
    } else {
      // Failure is told in two ways: the set's open returns false with its text in TROUBLE, while
      // an index_error thrown in either branch goes to the handler below.
      index_open(index, index_file_names(options.dir, options.name));
      search.index = &index;
      search.index_time = text_index_time(index);
      search.noise_path = query_noise_path(options.dir);
    }
  } catch (const index_error &error) {
    close_all();
    std::fprintf(stderr, "%s: %s\n", PROGRAM, error.what());
    return QUARRY_EXIT_TROUBLE;
  }
  // Both branches have set the noise path by now, so one call serves an index and a set alike.
  search.noise = query_noise_words(search.noise_path);
  std::string query;
  // A blank goes in only once the query holds something: "red" and "fox" give "red fox", and no
  // words give an empty query.
  for (const std::string &w : options.words) query += (query.empty() ? "" : " ") + w;

  kit_backend *backend = curses_backend_start(PROGRAM);
  // No screen was started, so only the files need closing before the terminal status is returned.
  if (backend == nullptr) {
    close_all();
    return QUARRY_EXIT_TERMINAL;
  }
  kit_attach(backend);
  quarry_end end = quarry_screen(search, query, message);
  // Must come before the message below, which would otherwise be written while the screen is still
  // held.
  curses_backend_end();
  close_all();
  // MESSAGE is still empty after a successful parse and is passed to the screen to carry the
  // reason for a damaged end; any other end gives status 0.
  if (end == quarry_end::damaged) {
    std::fprintf(stderr, "%s: %s\n", PROGRAM, message.c_str());
    return QUARRY_EXIT_TROUBLE;
  }
  return QUARRY_EXIT_DONE;
}
