// Option parsing, help and version, and the run of one look-up.
#include "finder/cli.h"

#include "finder/dotted_parts.h"
#include "finder/index_files.h"
#include "finder/lookup.h"
#include "finder/path_filter.h"
#include "finder/query.h"
#include "finder/rank.h"
#include "finder/report.h"
#include "finder/set_search.h"
#include "finder/report_json.h"
#include "finder/text_hits.h"
#include "finder/text_title.h"

#include <getopt.h>
#include <langinfo.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cstring>
#include <iterator>
#include <memory>

namespace {

constexpr const char USAGE_LINE[] = "Usage: wordfind [-o] [-r] [-n|-b|-c] [-d DIR] NAME WORD...\n";

constexpr const char HELP_TEXT[] =
    "Looks WORDs up in the index NAME that wordcat built and lists the\n"
    "documents holding all of them, or those the query they make selects.\n"
    "\n"
    "  -d DIR     read the index files from DIR instead of the current folder\n"
    "  -o         list the documents holding any of the WORDs\n"
    "  -r         list the documents by relevance (BM25 over the hits, rarer\n"
    "             words weighing more) instead of by number\n"
    "  -n         under each document, list every hit: TAB, its byte position,\n"
    "             TAB, its line number (as grep -n counts), TAB, the index word,\n"
    "             TAB, the line of the text file it stands in\n"
    "  -b         instead of the list, print for each document the command\n"
    "             that opens it at its first hit: browse +LINE -p WORD FILE\n"
    "  -c         print only the number of documents found\n"
    "  -l         print only the text files of the documents found, each once,\n"
    "             one to a line (as grep -l)\n"
    "  --json     print each document as one JSON object on a line of its own\n"
    "             (JSON Lines): number, file, hits, title, with -r its score,\n"
    "             with -n its lines: line, column, position, word, text\n"
    "  --vimgrep  print every hit as FILE:LINE:COLUMN:TEXT, as an editor's\n"
    "             quick-fix list reads it (COLUMN in bytes, from 1)\n"
    "  --path GLOB  keep only the documents whose text file's path, as listed\n"
    "             to wordcat, matches GLOB (fnmatch: '*' matches '/' too);\n"
    "             given more than once, a path may match any of them\n"
    "  --         end the options (NAME may then begin with '-')\n"
    "  --help     print this text and exit\n"
    "  --version  print the version and exit\n"
    "\n"
    "Each WORD is cut and folded as wordcat cuts and folds the words of a\n"
    "text: a-z become A-Z, punctuation other than inner dots cuts it into\n"
    "pieces that a document must all hold (north-east is NORTH and EAST), and\n"
    "runs of more than 18 characters are cut. Pieces wordcat never indexes\n"
    "(shorter than 3 characters unless they begin with a digit, or a word of\n"
    "the noise.wds beside the index) are left out with a note. WORD* stands\n"
    "for every indexed word that begins with WORD; the index's own entries\n"
    "(document starts, the separator) are never matched.\n"
    "\n"
    "The WORDs are joined by blanks into one query: 'a b' both, 'a OR b'\n"
    "either, '-a' or 'NOT a' not, '( ... )' a group, 'a*' a prefix,\n"
    "'\"a b c\"' a phrase (the words in this order, only blanks, marks and\n"
    "line ends between them), 'a NEAR b' within 10 words, 'a NEAR/n b'\n"
    "within n. NOT binds tightest, then NEAR, then AND, then OR. Options\n"
    "come before NAME: a WORD after it that begins with '-' is a NOT. A word\n"
    "also finds the dotted words it is a part of (python finds python.org).\n"
    "\n"
    "-c wins over -l, -l over --vimgrep, --vimgrep over --json, --json over\n"
    "-b, -b over -n; -n with -c is a usage error.\n"
    "\n"
    "With -n a hit at or beyond byte 1,048,560 of its text shows position\n"
    "1048560, the most the index holds, and the line it stands in.\n"
    "\n"
    "Each document found is one line of four TAB-separated fields: document\n"
    "number, text file, number of hits, title. The title is the text's own\n"
    "line where the document starts (for a document a separator starts, the\n"
    "text after the separator), or the stored title when the text cannot be\n"
    "read.\n"
    "\n"
    "Files read: NAME.ALP, NAME.BIN, NAME.TIB, NAME.DOT and the table file BASE.tbl,\n"
    "BASE being NAME cut to its first 8 characters and before its first\n"
    "character that is not a letter, digit or '_'.\n"
    "\n"
    "When the folder NAME.set is there, NAME is a set that wordcat --update\n"
    "keeps: its members are looked up as one index of the files it holds now,\n"
    "numbered member after member. A member that is missing or damaged is\n"
    "named and nothing is listed (status 2).\n"
    "\n"
    "Exit status: 0 when a document was found, 1 when none was, 2 after a\n"
    "usage error or a missing or damaged index file.\n";

struct options {
  bool any = false;         // -o
  bool show_lines = false;  // -n
  bool browse = false;      // -b
  bool ranked = false;      // -r
  bool count = false;       // -c
  bool files = false;       // -l
  bool json = false;        // --json
  bool vimgrep = false;     // --vimgrep
  std::vector<std::string> paths;  // --path
  std::string dir;          // -d
  // The first operand is the index name and the others are the words to look up; parse succeeds
  // only with at least two.
  std::vector<std::string> operands;
};

enum class parse_outcome { run, help, version, usage_error };

// What is printed for the documents found.
enum class output_form { count, files, vimgrep, json, browse, list };

// The form OPTS ask for: -c wins over -l, -l over --vimgrep, --vimgrep
// over --json, --json over -b, -b over the listing (with or without -n).
output_form form_of(const options &opts) {
  if (opts.count) return output_form::count;
  if (opts.files) return output_form::files;
  if (opts.vimgrep) return output_form::vimgrep;
  if (opts.json) return output_form::json;
  if (opts.browse) return output_form::browse;
  return output_form::list;
}

// FORM places the hits in their texts: the editor and browse forms, and
// the listing and the JSON form with -n.
bool places_hits(output_form form, const options &opts) {
  switch (form) {
    case output_form::vimgrep:
    case output_form::browse:
      return true;
    case output_form::list:
    case output_form::json:
      return opts.show_lines;
    case output_form::count:
    case output_form::files:
      return false;
  }
  return false;
}

// The listing and the JSON form without -r name their documents (unless
// --path needs every name first) and read their titles a part at a time,
// and print each part as it is read (with -n its hits' lines, the texts
// kept open from one part to the next), the first part one document handed
// on at once: the first line comes after the look-up's postings and one
// name and title, not after every one (the bytes are the same).
constexpr size_t FIRST_TITLE_PART = 1;
constexpr size_t TITLE_PART = 512;

bool titles_in_parts(output_form form, const options &opts) {
  return (form == output_form::list || form == output_form::json) && !opts.ranked;
}

// The documents are named a part at a time as well.
bool names_in_parts(output_form form, const options &opts) {
  return titles_in_parts(form, opts) && opts.paths.empty();
}

// What a listing printed a part at a time reads for each part, from the
// index that stays open meanwhile: the documents' names (when the look-up
// left them unnamed) and their titles.
class listing_parts {
 public:
  // MARKER: the index's separator marker (lookup_separator_marker).
  // With HELD the held hits are numbered as they are named, for their
  // lines.
  listing_parts(index_set &index, const std::string &dir, const lookup_result &result,
                bool unnamed, bool held, const std::string &marker)
      : walk_(index), titles_(index, dir, walk_, &marker) {
    if (unnamed) {
      namer_ = std::make_unique<lookup_namer>(index, result.words, walk_,
                                              held ? &result.entries : nullptr);
    }
  }

  // Names and titles DOCUMENTS[FROM, TO). Throws index_error on damage.
  void read(std::vector<lookup_document> &documents, size_t from, size_t to) {
    if (namer_) namer_->name(documents, from, to);
    titles_.read(documents, from, to);
  }

 private:
  doc_start_walk walk_;  // one walk of the starts and the table for both
  std::unique_ptr<lookup_namer> namer_;
  text_title_reader titles_;
};

// Prints RESULT's documents with PRINT (given a result of some of them),
// each part once PARTS has read it. Throws index_error when the index
// turns out damaged on the way: the parts before stay printed.
template <typename Print>
void print_in_parts(std::FILE *out, lookup_result &result, listing_parts &parts,
                    const Print &print) {
  std::vector<lookup_document> &documents = result.documents;
  lookup_result part;
  part.words = result.words;
  for (size_t from = 0; from < documents.size();) {
    size_t to = std::min(documents.size(), from + (from == 0 ? FIRST_TITLE_PART : TITLE_PART));
    parts.read(documents, from, to);
    part.documents.assign(std::make_move_iterator(documents.begin() + static_cast<ptrdiff_t>(from)),
                          std::make_move_iterator(documents.begin() + static_cast<ptrdiff_t>(to)));
    print(part);
    std::move(part.documents.begin(), part.documents.end(),
              documents.begin() + static_cast<ptrdiff_t>(from));
    if (from == 0) std::fflush(out);
    from = to;
  }
}

// Returns the exit status as well as printing, so that a caller can end the run with one return
// statement.
int usage_error(std::FILE *err, const std::string &message) {
  std::fprintf(err, "wordfind: %s\n%sTry 'wordfind --help' for more information.\n",
               message.c_str(), USAGE_LINE);
  return WORDFIND_EXIT_TROUBLE;
}

// Ends a run that printed only to OUT: what it wrote must have reached the
// file (a full disk or /dev/full refuses it), else a message and status 2.
int finish_output(std::FILE *out, std::FILE *err) {
  // The flush pushes out what is still buffered; the error flag catches an earlier write that
  // failed, which a later successful flush would not report.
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
  enum long_only { HELP = 256, VERSION, JSON, VIMGREP, PATH };
  static const option long_options[] = {
      {"help", no_argument, nullptr, HELP},
      {"version", no_argument, nullptr, VERSION},
      {"json", no_argument, nullptr, JSON},
      {"vimgrep", no_argument, nullptr, VIMGREP},
      {"path", required_argument, nullptr, PATH},
      {nullptr, 0, nullptr, 0},
  };
  // getopt takes a C argument vector, which it reorders: a copy.
  std::vector<std::string> copies;
  copies.reserve(args.size() + 1);
  copies.push_back("wordfind");
  copies.insert(copies.end(), args.begin(), args.end());
  std::vector<char *> argv;
  for (std::string &arg : copies) argv.push_back(arg.data());
  argv.push_back(nullptr);
  int argc = static_cast<int>(copies.size());

  opterr = 0;  // the messages are wordfind's own
  optind = 0;  // a fresh scan for every call
  // Options stand before NAME: '+' ends them at the first operand, so that
  // a word of the query may begin with '-' (a NOT); ':' tells a missing
  // value apart from an unknown option.
  for (int c; (c = getopt_long(argc, argv.data(), "+:ond:brcl", long_options, nullptr)) != -1;) {
    switch (c) {
      case 'o':
        opts.any = true;
        break;
      case 'n':
        opts.show_lines = true;
        break;
      case 'b':
        opts.browse = true;
        break;
      case 'r':
        opts.ranked = true;
        break;
      case 'c':
        opts.count = true;
        break;
      case 'l':
        opts.files = true;
        break;
      case JSON:
        opts.json = true;
        break;
      case VIMGREP:
        opts.vimgrep = true;
        break;
      case PATH:
        opts.paths.push_back(optarg);
        if (opts.paths.back().empty()) {
          message = "option '--path' needs a pattern";
          return parse_outcome::usage_error;
        }
        break;
      case 'd':
        opts.dir = optarg;
        if (opts.dir.empty()) {
          message = "option '-d' needs a folder";
          return parse_outcome::usage_error;
        }
        break;
      case HELP:
        return parse_outcome::help;
      case VERSION:
        return parse_outcome::version;
      case ':':
        message = optopt == PATH ? "option '--path' needs a pattern" : "option '-d' needs a folder";
        return parse_outcome::usage_error;
      default:
        // An unknown letter is in optopt; a long option (unknown, or given
        // a value) is the argument just passed.
        if (optopt != 0 && optopt < HELP) {
          message = std::string("unknown option '-") + static_cast<char>(optopt) + "'";
        } else {
          message = std::string("unknown option '") + argv[optind - 1] + "'";
        }
        return parse_outcome::usage_error;
    }
  }
  opts.operands.insert(opts.operands.end(), argv.begin() + optind, argv.begin() + argc);
  // "NAME -- WORD..." as before: the "--" ends nothing more, and is no word
  if (opts.operands.size() > 1 && opts.operands[1] == "--") opts.operands.erase(opts.operands.begin() + 1);
  if (opts.show_lines && opts.count) {
    message = "options '-n' and '-c' do not go together";
    return parse_outcome::usage_error;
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

// Prints NOTES on ERR, one line each, made visible for a terminal.
void print_notes(std::FILE *err, const report_options &report,
                 const std::vector<std::string> &notes) {
  for (const std::string &note : notes) {
    std::string line = report.visible_err ? report_visible(note, report.utf8) : note;
    std::fprintf(err, "wordfind: %s\n", line.c_str());
  }
}

// Answers TREE over INDEX, the plain index OPTS name, opened here and left
// open for the caller to close: RESULT with what FORM shows (titles, the
// marker and build time REPORT places hits with), NOTHING the parts no
// document holds and, when RANKED, FOUND the scores of its documents. When
// the documents are named and titled in parts (names_in_parts,
// titles_in_parts), PARTS does that instead, from INDEX, while they are
// printed. Throws index_error.
void look_up_index(index_set &index, const options &opts, const query_node &tree,
                   query_setting setting, output_form form, bool ranked, report_options &report,
                   std::FILE *err, lookup_result &result, std::vector<std::string> &nothing,
                   std::vector<double> &found, std::unique_ptr<listing_parts> &parts) {
  index_open(index, index_file_names(opts.dir, opts.operands[0]));
  if (!dotted_parts_known(index)) print_notes(err, report, {dotted_parts_missing_note(index)});
  setting.marker = lookup_separator_marker(index);
  bool unnamed = names_in_parts(form, opts);
  if (unnamed) setting.naming = lookup_naming::none;
  query_answer answer = query_look_up(index, tree, setting);
  print_notes(err, report, answer.unread);
  result = std::move(answer.result);
  nothing = std::move(answer.nothing);
  path_filter_documents(opts.paths, result.documents);
  // In document order, which reads the table and the texts in order.
  if (titles_in_parts(form, opts)) {
    parts = std::make_unique<listing_parts>(index, opts.dir, result, unnamed,
                                            places_hits(form, opts), setting.marker);
  } else if (form == output_form::list || form == output_form::json) {
    text_titles(index, opts.dir, result.documents);
  }
  // The hits are placed in their texts as wordcat cut them.
  if (places_hits(form, opts) && !result.documents.empty()) {
    report.marker = lookup_separator_marker(index);
    report.index_time = text_index_time(index);
  }
  if (ranked) found = rank_scores(index, result);
}

// The same over SET, the open set OPTS name, read as one index of its
// live documents. Throws index_error naming a member that turns out
// damaged.
void look_up_set(set_search &set, const options &opts, const query_node &tree,
                 const query_setting &setting, output_form form, bool ranked,
                 report_options &report, std::FILE *err, lookup_result &result,
                 std::vector<std::string> &nothing, std::vector<double> &found) {
  for (const set_search_member &member : set.members) {
    if (member.live == 0 || dotted_parts_known(member.index)) continue;
    print_notes(err, report, {dotted_parts_missing_note(member.index)});
    break;
  }
  set_search_wants wants;
  wants.naming = form == output_form::count && opts.paths.empty() ? lookup_naming::none
                                                                   : lookup_naming::all;
  wants.titles = form == output_form::list || form == output_form::json;
  wants.counts = ranked;
  query_answer answer = set_search_query(set, tree, setting, wants);
  print_notes(err, report, answer.unread);
  result = std::move(answer.result);
  nothing = std::move(answer.nothing);
  path_filter_documents(opts.paths, result.documents);
  if (places_hits(form, opts) && !result.documents.empty()) {
    report.sources = set_search_sources(set);
  }
  if (ranked) found = set_search_scores(set, result);
}

// Prints RESULT in FORM to OUT (notes on ERR), through PARTS when the
// documents are read in parts. Throws index_error as print_in_parts does.
void print_listing(std::FILE *out, std::FILE *err, output_form form, lookup_result &result,
                   const report_options &report, const std::vector<double> &scores,
                   listing_parts *parts) {
  switch (form) {
    case output_form::count:
      std::fprintf(out, "%zu\n", result.documents.size());
      break;
    case output_form::files:
      report_print_files(out, result, report);
      break;
    case output_form::vimgrep:
      report_print_vimgrep(out, err, result, report);
      break;
    case output_form::json:
      if (parts != nullptr) {
        report_listing listing(result, report);
        print_in_parts(out, result, *parts, [&](const lookup_result &part) {
          report_print_json(out, err, part, report, listing);
        });
      } else {
        report_print_json(out, err, result, report, scores);
      }
      break;
    case output_form::browse:
      report_print_browse(out, err, result, report);
      break;
    case output_form::list:
      if (parts != nullptr) {
        report_listing listing(result, report);
        print_in_parts(out, result, *parts,
                       [&](const lookup_result &part) { listing.print(out, err, part); });
      } else {
        report_print(out, err, result, report);
      }
      break;
  }
}

// MESSAGE on ERR, made visible for a terminal: the status of a missing or
// damaged file.
int file_trouble(std::FILE *err, const report_options &report, std::string message) {
  if (report.visible_err) message = report_visible(message, report.utf8);
  std::fprintf(err, "wordfind: %s\n", message.c_str());
  return WORDFIND_EXIT_TROUBLE;
}

}  // namespace

int wordfind_run(const std::vector<std::string> &args, std::FILE *out, std::FILE *err,
                 bool environment_locale) {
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

  report_options report;
  report.show_lines = opts.show_lines;
  report.index_dir = opts.dir;
  report.visible_out = is_terminal(out);
  report.visible_err = is_terminal(err);
  // The character set counts only for what a terminal is shown and for the
  // --path patterns (fnmatch reads them by it): the locale's tables are
  // loaded then, not for every look-up written into a pipe.
  if (environment_locale && (report.visible_out || report.visible_err || !opts.paths.empty())) {
    std::setlocale(LC_CTYPE, "");
  }
  report.utf8 = locale_is_utf8();

  std::string text;
  for (size_t i = 1; i < opts.operands.size(); i++) text += (i > 1 ? " " : "") + opts.operands[i];
  query_parse_result parsed = query_parse(text, opts.any);
  if (parsed.problem != query_problem::none) {
    print_notes(err, report, {parsed.message});
    return WORDFIND_EXIT_TROUBLE;
  }
  const std::string &name = opts.operands[0];
  // A set is opened first: its snapshot is what the query is read against.
  set_search set;
  bool is_set = set_exists(opts.dir, name);
  query_setting setting;
  setting.noise_path = query_noise_path(opts.dir);
  setting.index_dir = opts.dir;
  if (is_set) {
    std::string trouble;
    try {
      if (!set_search_open_named(set, opts.dir, name, trouble)) {
        return file_trouble(err, report, trouble);
      }
    } catch (const index_error &error) {
      return file_trouble(err, report, error.what());
    }
    setting.noise_path = set_search_noise_path(set);
  }
  setting.noise = query_noise_words(setting.noise_path);
  std::vector<std::string> notes;
  bool looked_up = query_check(parsed.tree, setting, notes);
  print_notes(err, report, notes);
  if (!looked_up) return usage_error(err, "no word of the query is ever indexed");
  output_form form = form_of(opts);
  lookup_result result;
  std::vector<std::string> nothing;
  std::vector<double> scores;  // with -r, per document listed
  bool ranked = opts.ranked && form != output_form::count;
  // A plain index stays open while a listing in parts is printed.
  struct index_guard {
    index_set index;
    ~index_guard() { index_close(index); }
  } plain;
  std::unique_ptr<listing_parts> parts;  // when the documents are read in parts
  try {
    std::vector<double> found;
    if (is_set) {
      look_up_set(set, opts, parsed.tree, setting, form, ranked, report, err, result, nothing,
                  found);
    } else {
      look_up_index(plain.index, opts, parsed.tree, setting, form, ranked, report, err, result,
                    nothing, found, parts);
    }
    if (ranked) {
      std::vector<uint32_t> order = rank_order(found);
      std::vector<lookup_document> in_order;
      in_order.reserve(order.size());
      for (uint32_t i : order) {
        in_order.push_back(std::move(result.documents[i]));
        scores.push_back(found[i]);
      }
      result.documents = std::move(in_order);
    }
  } catch (const index_error &error) {
    return file_trouble(err, report, error.what());
  }
  set_search_close(set);

  try {
    print_listing(out, err, form, result, report, scores, parts.get());
  } catch (const index_error &error) {
    // Found damaged past the lines printed: they stay, and the run fails
    // as one that found the damage before them.
    std::fflush(out);
    return file_trouble(err, report, error.what());
  }
  if (std::fflush(out) != 0 || std::ferror(out)) {
    std::fprintf(err, "wordfind: cannot write the listing\n");
    return WORDFIND_EXIT_TROUBLE;
  }
  if (!result.documents.empty()) return WORDFIND_EXIT_FOUND;
  for (const std::string &word : nothing) {
    std::string note = query_unheld_note(word);
    std::string text = report.visible_err ? report_visible(note, report.utf8) : note;
    std::fprintf(err, "wordfind: %s\n", text.c_str());
  }
  return WORDFIND_EXIT_NONE;
}

int wordfind_main(int argc, char **argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  int status = wordfind_run(args, stdout, stderr, true);
  // What is still buffered, and the close itself, may fail too.
  if (std::fclose(stdout) != 0 && status != WORDFIND_EXIT_TROUBLE) {
    std::fprintf(stderr, "wordfind: cannot write to standard output: %s\n", std::strerror(errno));
    status = WORDFIND_EXIT_TROUBLE;
  }
  return status;
}
