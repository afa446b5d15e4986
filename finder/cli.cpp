// Option parsing, help and version, and the run of one look-up.
#include "finder/cli.h"

#include "finder/index_files.h"
#include "finder/lookup.h"
#include "finder/report.h"

#include <langinfo.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstring>

namespace {

constexpr const char USAGE_LINE[] = "Usage: wordfind [-o] [-n] [-d DIR] NAME WORD...\n";

constexpr const char HELP_TEXT[] =
    "Looks WORDs up in the index NAME that wordcat built and lists the\n"
    "documents holding all of them.\n"
    "\n"
    "  -d DIR     read the index files from DIR instead of the current folder\n"
    "  -o         list the documents holding any of the WORDs\n"
    "  -n         under each document, list every hit: its byte position, the\n"
    "             index word and the line of the text file it stands in\n"
    "  --help     print this text and exit\n"
    "  --version  print the version and exit\n"
    "\n"
    "A WORD is folded as wordcat folds the words of a text: a-z become A-Z\n"
    "and it is cut as long words are cut (at most 19 characters). WORD* stands\n"
    "for every indexed word that begins with WORD.\n"
    "\n"
    "Each document found is one line of four TAB-separated fields: document\n"
    "number, text file, number of hits, title.\n"
    "\n"
    "Files read: NAME.ALP, NAME.BIN, NAME.TIB and the table file BASE.tbl,\n"
    "BASE being NAME cut to its first 8 characters and before its first\n"
    "character that is not a letter, digit or '_'.\n"
    "\n"
    "Exit status: 0 when a document was found, 1 when none was, 2 after a\n"
    "usage error or a missing or damaged index file.\n";

struct options {
  bool any = false;         // -o
  bool show_lines = false;  // -n
  std::string dir;          // -d
  std::vector<std::string> operands;
};

enum class parse_outcome { run, help, version, usage_error };

int usage_error(std::FILE *err, const std::string &message) {
  std::fprintf(err, "wordfind: %s\n%sTry 'wordfind --help' for more information.\n",
               message.c_str(), USAGE_LINE);
  return WORDFIND_EXIT_TROUBLE;
}

// Ends a run that printed only to OUT: what it wrote must have reached the
// file (a full disk or /dev/full refuses it), else a message and status 2.
int finish_output(std::FILE *out, std::FILE *err) {
  if (std::fflush(out) != 0 || std::ferror(out)) {
    std::fprintf(err, "wordfind: cannot write to standard output: %s\n", std::strerror(errno));
    return WORDFIND_EXIT_TROUBLE;
  }
  return 0;
}

bool is_terminal(std::FILE *stream) { return isatty(fileno(stream)) == 1; }

// The character set of the locale is UTF-8 (the program entry takes the
// locale from the environment; the C locale is not UTF-8).
bool locale_is_utf8() {
  const char *codeset = nl_langinfo(CODESET);
  return codeset != nullptr && std::strcmp(codeset, "UTF-8") == 0;
}

parse_outcome parse(const std::vector<std::string> &args, options &opts, std::string &message) {
  bool options_done = false;
  for (size_t i = 0; i < args.size(); i++) {
    const std::string &arg = args[i];
    if (options_done || arg.size() < 2 || arg[0] != '-') {
      opts.operands.push_back(arg);
      continue;
    }
    if (arg == "--") {
      options_done = true;
      continue;
    }
    if (arg == "--help") return parse_outcome::help;
    if (arg == "--version") return parse_outcome::version;
    if (arg[1] == '-') {
      message = "unknown option '" + arg + "'";
      return parse_outcome::usage_error;
    }
    for (size_t k = 1; k < arg.size(); k++) {
      char flag = arg[k];
      if (flag == 'o') {
        opts.any = true;
      } else if (flag == 'n') {
        opts.show_lines = true;
      } else if (flag == 'd') {
        if (k + 1 < arg.size()) {
          opts.dir = arg.substr(k + 1);
        } else if (i + 1 < args.size()) {
          opts.dir = args[++i];
        } else {
          message = "option '-d' needs a folder";
          return parse_outcome::usage_error;
        }
        if (opts.dir.empty()) {
          message = "option '-d' needs a folder";
          return parse_outcome::usage_error;
        }
        break;
      } else {
        message = std::string("unknown option '-") + flag + "'";
        return parse_outcome::usage_error;
      }
    }
  }
  if (opts.operands.empty()) {
    message = "no index name given";
    return parse_outcome::usage_error;
  }
  if (opts.operands.size() < 2) {
    message = "no word given";
    return parse_outcome::usage_error;
  }
  return parse_outcome::run;
}

}  // namespace

int wordfind_run(const std::vector<std::string> &args, std::FILE *out, std::FILE *err) {
  options opts;
  std::string message;
  switch (parse(args, opts, message)) {
    case parse_outcome::help:
      std::fprintf(out, "%s\n%s", USAGE_LINE, HELP_TEXT);
      return finish_output(out, err);
    case parse_outcome::version:
      std::fprintf(out, "%s\n", WORDFIND_VERSION);
      return finish_output(out, err);
    case parse_outcome::usage_error:
      return usage_error(err, message);
    case parse_outcome::run:
      break;
  }

  std::vector<lookup_query> queries;
  for (size_t i = 1; i < opts.operands.size(); i++) {
    queries.push_back(lookup_fold(opts.operands[i]));
  }
  report_options report;
  report.show_lines = opts.show_lines;
  report.index_dir = opts.dir;
  report.visible_out = is_terminal(out);
  report.visible_err = is_terminal(err);
  report.utf8 = locale_is_utf8();

  index_set index;
  lookup_result result;
  try {
    index_open(index, index_file_names(opts.dir, opts.operands[0]));
    result = lookup_run(index, queries, opts.any ? lookup_mode::any : lookup_mode::all);
  } catch (const index_error &error) {
    index_close(index);
    std::string message = error.what();
    if (report.visible_err) message = report_visible(message, report.utf8);
    std::fprintf(err, "wordfind: %s\n", message.c_str());
    return WORDFIND_EXIT_TROUBLE;
  }
  index_close(index);

  report_print(out, err, result, report);
  if (std::fflush(out) != 0 || std::ferror(out)) {
    std::fprintf(err, "wordfind: cannot write the listing\n");
    return WORDFIND_EXIT_TROUBLE;
  }
  return result.documents.empty() ? WORDFIND_EXIT_NONE : WORDFIND_EXIT_FOUND;
}

int wordfind_main(int argc, char **argv) {
  std::setlocale(LC_CTYPE, "");
  std::vector<std::string> args(argv + 1, argv + argc);
  int status = wordfind_run(args, stdout, stderr);
  // What is still buffered, and the close itself, may fail too.
  if (std::fclose(stdout) != 0 && status != WORDFIND_EXIT_TROUBLE) {
    std::fprintf(stderr, "wordfind: cannot write to standard output: %s\n", std::strerror(errno));
    status = WORDFIND_EXIT_TROUBLE;
  }
  return status;
}
