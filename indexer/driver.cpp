// wordcat's entry and run driver.
#include "indexer/driver.h"

#include "format/index_format.h"
#include "indexer/build_end.h"
#include "indexer/build_state.h"
#include "indexer/console.h"
#include "indexer/dotted_parts.h"
#include "indexer/folder_lock.h"
#include "indexer/gathered_file.h"
#include "indexer/index_files.h"
#include "indexer/indexing_pass.h"
#include "indexer/jobs.h"
#include "indexer/journal.h"
#include "indexer/merge.h"
#include "indexer/preflight.h"
#include "indexer/reports.h"
#include "indexer/scanner.h"
#include "indexer/splitter.h"
#include "indexer/text_format.h"
#include "indexer/titles.h"
#include "quarry_version.h"
#include "set/snapshot.h"
#include "set/update/update.h"

#include <algorithm>
#include <getopt.h>
#include <malloc.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr const char *WORDCAT_VERSION = QUARRY_VERSION;
constexpr int SCROLL_LINES = 24;             // line feeds that scroll the old screen away
constexpr int WORDCAT_ARGUMENTS = 4;         // program name and three arguments
constexpr int MARKER_CODE_MIN = 33;          // lowest byte the backslash form may spell
constexpr int MARKER_CODE_MAX = 255;         // highest
constexpr int MERGE_LIMIT = MERGE_FAN_IN;    // a run list of at most this many runs is merged last
constexpr char FIRST_PASS_LETTER = 'B';      // merge pass 0 writes "BBB"
constexpr int PASS_LETTER_COUNT = 3;

constexpr const char *RUN_DIRECTORY = "DEFAULT_DIR";
constexpr const char *INDEXING_LETTERS = "AAA";
constexpr const char *JOBS_VARIABLE = "WORDCAT_JOBS";
constexpr int MALLOC_ARENAS = 2;

// --bytes: the texts are read byte by byte, not as UTF-8.
bool bytes_option = false;

// The usage text, piece by piece as it is printed.
const char *const usage_text[] = {
    "\n\n\nUSAGE:  wordcat  list_of_files_file  doc_sep_marker  index_name",
    "\n\n",
    "\nlist_of_files_file",
    "\nA clean ASCII file with the name of one text file per line.",
    "\nFull path names for text files are OK",
    "\n\n",
    "\ndoc_sep_marker",
    "\nAn ASCII string used within text files to separate documents",
    "\nEnter 'XXXXXXX', if no separator string is used in the text files",
    "\n\n",
    "\n",
    "\nindex_name",
    "\nAn 8 letter or fewer name for the index to be created",
    "\n\n",
};

void print_usage() {
  for (const char *piece : usage_text) std::fputs(piece, stdout);
}

// What --help prints: the arguments as they are taken.
constexpr const char help_text[] =
    "Usage: wordcat [-q] [--progress] [-j N] [--bytes] [--] LIST MARKER NAME\n"
    "       wordcat --update [--plan|--adopt] [options] [--] LIST MARKER NAME\n"
    "\n"
    "Indexes the text files named in LIST into the index NAME, in the current\n"
    "folder.\n"
    "\n"
    "  LIST    a text file naming one text file per line: its path (no blanks;\n"
    "          beginning with a letter, a digit, '/' or '\\', so not \"./\"),\n"
    "          optionally followed by a blank and a one-word description.\n"
    "          find \"$PWD\" -name '*.txt' makes one of absolute paths, and\n"
    "          find . -name '*.txt' -printf '%P\\n' one of paths relative to\n"
    "          the folder it runs in.\n"
    "  MARKER  the word that starts a new document where it stands in a text,\n"
    "          at most 19 characters (\\65\\66 spells AB by decimal codes).\n"
    "          Words are upper-cased before they are compared with it, so a\n"
    "          marker holding a lower-case letter, such as none, matches no\n"
    "          word of any text: give one when the texts hold no separator.\n"
    "          (XXXXXXX would split a text at the word xxxxxxx.)\n"
    "  NAME    the index name, any length but without '/' (the index is made\n"
    "          in the current folder): NAME.ALP, NAME.BIN, NAME.TIB and\n"
    "          NAME.LGF; the table and section files BASE.tbl and BASE.sec use\n"
    "          its first 8 characters up to the first that is not a letter,\n"
    "          digit or '_'.\n"
    "\n"
    "Words shorter than 3 characters (unless they begin with a digit) and the\n"
    "first 200 words of noise.wds are left out; noise.wds must stand in the\n"
    "current folder (it may be empty).\n"
    "\n"
    "Options, given before the three arguments:\n"
    "  -q, --quiet   print nothing but errors\n"
    "  --progress    show one line of progress on standard error when it is a\n"
    "                terminal: files done of all, MB read, rate, time left,\n"
    "                then the merge passes\n"
    "  -j N          build on N workers (1 to the cores wordcat may use, or\n"
    "                to 8 on fewer cores; more are taken as that most); the\n"
    "                default is WORDCAT_JOBS, else the cores wordcat may use,\n"
    "                at most 12. The files and the console are the same\n"
    "                whatever N; -j 1 is the sequential build (no threads)\n"
    "  --bytes       read the texts byte by byte, not as UTF-8: a word touching\n"
    "                a byte above 127 is left out (for texts in other\n"
    "                encodings; a marker holding such a byte sets it too)\n"
    "  --update      build, or bring up to date, the index set NAME (the folder\n"
    "                NAME.set/: members of at most 20,000 files, a catalogue),\n"
    "                reading only the files that changed; LIST names one path\n"
    "                per line (NUL-ended pieces when it holds a NUL byte)\n"
    "  --plan        with --update: write the members' folders and lists and\n"
    "                print one command per member that builds it; no build\n"
    "  --adopt       with --update: check the members those commands built and\n"
    "                commit them\n"
    "  --help        print this text and exit\n"
    "  --version     print the version and exit\n"
    "  --            end the options (a list named -q is -- -q or ./-q)\n"
    "\n"
    "Exit status: 0 when the index is complete, 1 after an error or refusal,\n"
    "2 after the usage text (a wrong number of arguments, an unknown option,\n"
    "a worker count that is none) or for a marker of more than 19 characters.\n";

void print_help() { std::fputs(help_text, stdout); }

void print_banner() {
  for (int i = 0; i < SCROLL_LINES; ++i) std::fputc('\n', stdout);
  std::printf("\nQuarry Indexer  version %s", WORDCAT_VERSION);
}

// strtol on a 32-bit long: a value beyond the range clamps to its limit.
long decimal_code(const char *text) {
  long long value = std::strtoll(text, nullptr, 10);
  if (value > INT32_MAX) value = INT32_MAX;
  if (value < INT32_MIN) value = INT32_MIN;
  return static_cast<long>(value);
}

// The number of merge passes over a first run list of RUNS runs: every
// intermediate pass leaves RUNS / fan-in + 1 runs, the last pass takes at
// most the fan-in.
int merge_pass_count(int32_t runs) {
  int passes = 1;
  for (; runs > MERGE_LIMIT; runs = runs / MERGE_LIMIT + 1) ++passes;
  return passes;
}


}  // namespace

separator_status decode_separator(const char *argument, std::string &marker) {
  marker.clear();
  if (argument[0] == '"') return separator_status::quoted;
  if (argument[0] != '\\') {
    // A blank or control byte in the marker would end up inside a word line
    // (splitting it or shifting its posting): refused like a code below the
    // lowest the backslash form may spell.
    for (const char *c = argument; *c != '\0'; ++c)
      if (static_cast<unsigned char>(*c) < MARKER_CODE_MIN) return separator_status::out_of_range;
    marker = argument;
    return separator_status::ok;
  }
  // Each backslash is passed once; the code after it ends at its first
  // non-digit, and whatever follows up to the next backslash is ignored.
  for (const char *slash = std::strchr(argument, '\\'); slash != nullptr;
       slash = std::strchr(slash + 1, '\\')) {
    int16_t code = static_cast<int16_t>(static_cast<uint16_t>(decimal_code(slash + 1)));
    if (code != 0 && (code < MARKER_CODE_MIN || code > MARKER_CODE_MAX)) {
      marker.clear();
      return separator_status::out_of_range;
    }
    if (code == 0) break;
    marker.push_back(static_cast<char>(code));
  }
  return separator_status::ok;
}

std::string pass_letters(int pass) {
  return std::string(PASS_LETTER_COUNT, static_cast<char>(FIRST_PASS_LETTER + pass));
}

namespace {

// The marker of SEPARATOR decoded into g_build.marker, after the checks
// that come before anything is written: the marker's length (usage,
// status 2), one build per folder, an index name without a folder, the
// inputs and the output names; then a quoted or out-of-range marker
// (reports 21 and 7).
void take_marker(const char *list_name, const char *separator, const char *index_name) {
  // The limit holds for the marker as decoded: "\65\66\67\68\69\70\71" is
  // seven characters.
  std::string marker;
  separator_status decoded = decode_separator(separator, marker);
  size_t length = separator[0] == '\\' ? marker.size() : std::strlen(separator);
  if (length > static_cast<size_t>(SEPARATOR_MAX)) {
    std::printf(reports::MARKER_TOO_LONG, SEPARATOR_MAX);
    std::fflush(stdout);
    std::exit(WORDCAT_EXIT_USAGE);
  }
  // One build at a time in a folder; then, before the first report or
  // open (both write files), the inputs and the names written.
  lock_working_directory();
  refuse_index_name_with_folder(index_name);
  if (set_exists("", index_name)) {
    std::printf(SET_CLASH_WITH_PLAIN_BUILD, index_name);
    std::fflush(stdout);
    std::exit(WORDCAT_EXIT_FAILED);
  }
  refuse_overwritten_inputs(list_name, index_name);
  refuse_unsafe_outputs(index_name);

  switch (decoded) {
    case separator_status::quoted:
      fail_report(reports::QUOTED_MARKER, " ", " ");
    case separator_status::out_of_range:
      fail_report(reports::MARKER_OUT_OF_RANGE, "  ", "  ");
    case separator_status::ok:
      break;
  }
  std::memset(g_build.marker, 0, sizeof g_build.marker);
  std::memcpy(g_build.marker, marker.data(), std::min(marker.size(), sizeof g_build.marker - 1));
}

// The merge passes over the run lists of the indexing pass: intermediate
// passes while a list names more than MERGE_LIMIT runs, then the final one
// into the index files.
void merge_all(const index_names &index) {
  int passes = 0;
  for (int pass = 0;; ++pass) {
    std::string in_list = run_list_name(pass);
    int32_t runs = count_file_lines(in_list.c_str());
    if (pass == 0) passes = merge_pass_count(runs);
    progress_merge_pass(pass + 1, passes, runs > MERGE_LIMIT ? runs / MERGE_LIMIT + 1 : 1);
    if (runs <= MERGE_LIMIT) {
      merge_files(in_list.c_str(), nullptr, index.lgf.c_str(), MERGE_FINAL, index.alp.c_str(),
                  index.bin.c_str());
      return;
    }
    std::string out_list = run_list_name(pass + 1);
    merge_files(in_list.c_str(), pass_letters(pass).c_str(), out_list.c_str(), MERGE_INTERMEDIATE,
                nullptr, nullptr);
  }
}

// The document count (report 100); a title file written short fails the
// build; then the new index takes the place of the old one.
void finish_build(const char *index_name) {
  progress_finish();
  std::string count =
      format_text(reports::DOCUMENT_COUNT.text, static_cast<long>(g_build.document_number));
  report_error(reports::DOCUMENT_COUNT.code, count.c_str(), " ", " ", COUNT_NUMBER);
  // A short title write was shown and passed over; the index is complete but
  // its title file is not, so the run does not count as a success.
  if (titles_incomplete()) fail_console(reports::TITLES_INCOMPLETE, titles_file_name());
  write_dotted_parts(index_name);
  install_index_files();
}

}  // namespace

int16_t run_indexer(const char *list_name, const char *separator, const char *index_name) {
  take_marker(list_name, separator, index_name);
  // A marker of bytes above 127 is matched as those bytes: the texts are
  // then read so too.
  scanner_read_utf8(!bytes_option && word_cut_marker_reads_utf8(g_build.marker));
  // Every failure the build would meet on its way, before it creates,
  // empties or deletes anything.
  check_build_inputs(list_name, index_name);

  g_build.read_buffer = static_cast<unsigned char *>(std::malloc(READ_BLOCK_SIZE));
  if (g_build.read_buffer == nullptr) {
    std::fputs(reports::NO_READ_BUFFER, stdout);
    return 0;
  }

  // What a killed build left: its temporaries and its runs. From then on
  // a failure or a signal removes what this build makes.
  begin_staging(index_name);
  end_build_cleanly(index_name);

  process_file_list(list_name, FIRST_RUN_LIST, RUN_DIRECTORY, INDEXING_LETTERS, index_name);
  splitter_release_room();  // the merges and the index need none of it
  merge_all(index_names_of(index_name));
  finish_build(index_name);
  build_end_reached();

  std::free(g_build.read_buffer);
  g_build.read_buffer = nullptr;
  return 1;
}

namespace {

// The --help or --version text reached standard output, closed after it
// (a full disk or /dev/full refuses the write); else a message on
// standard error.
bool option_text_written() {
  if (std::fflush(stdout) == 0 && !std::ferror(stdout) && std::fclose(stdout) == 0) return true;
  std::fprintf(stderr, "wordcat: cannot write to standard output: %s\n", std::strerror(errno));
  return false;
}

// The default worker count, or WORDCAT_JOBS's when it is set (and not
// empty). False, with a line on standard error, when that is no count.
bool take_jobs_variable() {
  set_build_jobs(default_build_jobs());
  const char *variable = std::getenv(JOBS_VARIABLE);
  if (variable == nullptr || *variable == '\0') return true;
  int jobs = 0;
  if (!parse_build_jobs(variable, &jobs)) {
    std::fprintf(stderr, "wordcat: %s is not a number of workers (1 to %d): '%s'\n",
                 JOBS_VARIABLE, most_build_jobs(), variable);
    return false;
  }
  set_build_jobs(jobs);
  return true;
}

// The count of -j COUNT; false, with a line on standard error, when it is
// none.
bool take_jobs_option(const char *count) {
  int jobs = 0;
  if (!parse_build_jobs(count, &jobs)) {
    std::fprintf(stderr, "wordcat: -j takes a number of workers (1 to %d), not '%s'\n",
                 most_build_jobs(), count);
    return false;
  }
  set_build_jobs(jobs);
  return true;
}

// wordcat --update LIST MARKER NAME (set/update/update.h): the marker is
// checked as a build checks it, and the members are built by this program.
int update_set(char **arguments, bool quiet, bool progress, bool plan, bool adopt) {
  std::string marker;
  separator_status decoded = decode_separator(arguments[1], marker);
  size_t length = arguments[1][0] == '\\' ? marker.size() : std::strlen(arguments[1]);
  // --plan prints the commands alone, for a job runner to read.
  if (!quiet && !plan) print_banner();
  if (length > static_cast<size_t>(SEPARATOR_MAX)) {
    std::printf(reports::MARKER_TOO_LONG, SEPARATOR_MAX);
    std::fflush(stdout);
    return WORDCAT_EXIT_USAGE;
  }
  if (decoded != separator_status::ok) {
    std::printf("\n ERROR -- the doc_sep_marker %s cannot be used (quoted, or a code outside "
                "33..255): nothing is done", arguments[1]);
    std::fflush(stdout);
    return WORDCAT_EXIT_FAILED;
  }
  set_update_options options;
  options.list = arguments[0];
  options.marker = arguments[1];
  options.name = arguments[2];
  char self[4096];
  ssize_t length_read = readlink("/proc/self/exe", self, sizeof self - 1);
  options.program = length_read > 0 ? std::string(self, static_cast<size_t>(length_read)) : "wordcat";
  options.plan = plan;
  options.adopt = adopt;
  options.quiet = quiet;
  options.progress = progress;
  options.bytes = bytes_option;
  options.jobs = build_jobs();
  int status = set_update_main(options);
  std::fflush(stdout);
  return status;
}

}  // namespace

int wordcat_main(int argc, char **argv) {
  // A write past a file-size limit fails (EFBIG) and is reported as every
  // refused write is, instead of ending the process silently.
  std::signal(SIGXFSZ, SIG_IGN);
  // The workers' allocations share a few arenas: each arena of its own
  // would hold 64 MB of address space, which a capped one (ulimit -v) runs
  // out of long before the memory is used.
  mallopt(M_ARENA_MAX, MALLOC_ARENAS);
  enum long_only { PROGRESS = 256, HELP, VERSION, BYTES, UPDATE, PLAN, ADOPT };
  static const option long_options[] = {
      {"quiet", no_argument, nullptr, 'q'},
      {"progress", no_argument, nullptr, PROGRESS},
      {"bytes", no_argument, nullptr, BYTES},
      {"update", no_argument, nullptr, UPDATE},
      {"plan", no_argument, nullptr, PLAN},
      {"adopt", no_argument, nullptr, ADOPT},
      {"help", no_argument, nullptr, HELP},
      {"version", no_argument, nullptr, VERSION},
      {nullptr, 0, nullptr, 0},
  };
  bool quiet = false, progress = false, refused = !take_jobs_variable();
  bool update = false, plan = false, adopt = false;
  bytes_option = false;
  opterr = 0;  // the message below names the program as it is known
  optind = 0;  // a fresh scan, also for a second call in one process
  // '+': the options end at the first argument, so a separator such as
  // "-x-" is taken as typed.
  for (int c; !refused && (c = getopt_long(argc, argv, "+qj:", long_options, nullptr)) != -1;) {
    switch (c) {
      case 'q':
        quiet = true;
        break;
      case 'j':
        refused = !take_jobs_option(optarg);
        break;
      case PROGRESS:
        progress = true;
        break;
      case BYTES:
        bytes_option = true;
        break;
      case UPDATE:
        update = true;
        break;
      case PLAN:
        plan = true;
        break;
      case ADOPT:
        adopt = true;
        break;
      case HELP:
        print_help();
        return option_text_written() ? WORDCAT_EXIT_DONE : WORDCAT_EXIT_USAGE;
      case VERSION:
        std::printf("wordcat %s\n", WORDCAT_VERSION);
        return option_text_written() ? WORDCAT_EXIT_DONE : WORDCAT_EXIT_USAGE;
      default:
        // A short letter getopt does not know is in optopt; a long option
        // (unknown, or given a value) is the argument just passed.
        if (optopt == 'j')
          std::fprintf(stderr, "wordcat: -j needs a number of workers (1 to %d)\n",
                       most_build_jobs());
        else if (optopt != 0 && optopt != 'q' && optopt < PROGRESS)
          std::fprintf(stderr, "wordcat: unknown option '-%c'\n", optopt);
        else
          std::fprintf(stderr, "wordcat: unknown option '%s'\n", argv[optind - 1]);
        refused = true;
        break;
    }
  }
  if (!refused && (plan || adopt) && (!update || (plan && adopt))) {
    std::fprintf(stderr, "wordcat: --plan and --adopt go with --update, one of them at a time\n");
    refused = true;
  }
  if (update && !refused && argc - optind == WORDCAT_ARGUMENTS - 1)
    return update_set(argv + optind, quiet, progress, plan, adopt);
  if (quiet) console_set_level(console_level::errors);
  if (progress && !refused) progress_enable();
  if (console_shows_summary()) print_banner();
  if (refused || argc - optind != WORDCAT_ARGUMENTS - 1) {
    print_usage();
    std::fflush(stdout);
    return WORDCAT_EXIT_USAGE;
  }
  int16_t done = 0;
  try {
    done = run_indexer(argv[optind], argv[optind + 1], argv[optind + 2]);
  } catch (...) {
    // no memory on this thread (a worker's failures reach it as faults):
    // the build ends as every failure does
    fail_with_fault(std::current_exception());
  }
  flush_gathered_files();
  std::fflush(stdout);
  return done == 1 ? WORDCAT_EXIT_DONE : WORDCAT_EXIT_FAILED;
}
