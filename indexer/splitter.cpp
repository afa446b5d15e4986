// hackfile: documents, word lines and runs of one text file.
#include "indexer/splitter.h"

#include "format/fd_io.h"
#include "format/index_format.h"
#include "format/text_bytes.h"
#include "indexer/build_state.h"
#include "indexer/gathered_file.h"
#include "indexer/hints.h"
#include "indexer/journal.h"
#include "indexer/line_order.h"
#include "indexer/noise.h"
#include "indexer/reports.h"
#include "indexer/scanner.h"
#include "indexer/text_format.h"
#include "indexer/titles.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Splitter state of the build, kept from one text file to the next.
struct splitter_state {
  int32_t runs_written;          // run files named so far, 0..MAX_RUN_FILES
  bool separator_entry_pending;  // set at program start; cleared by the separator entry
};

splitter_state splitter = {0, true};

constexpr const char *DEFAULT_DIRECTORY = "DEFAULT_DIR";
constexpr size_t RUN_LIST_LINE_ROOM = 256;  // a run-list line gathered with the run's lines



bool equal_nocase(const char *a, const char *b) {
  for (; *a != '\0' && *b != '\0'; ++a, ++b) {
    char x = (*a >= 'a' && *a <= 'z') ? static_cast<char>(*a - 'a' + 'A') : *a;
    char y = (*b >= 'a' && *b <= 'z') ? static_cast<char>(*b - 'a' + 'A') : *b;
    if (x != y) return false;
  }
  return *a == *b;
}

// The directory that prefixes run-file names: OUT_DIR when it ends with a
// backslash, "" for "DEFAULT_DIR" (any case) or "". Anything else: error 25.
const char *run_directory(const char *out_dir) {
  if (const char *directory = split_run_directory(out_dir)) return directory;
  fail_report(reports::RUN_DIRECTORY);
}

// Error 9 unless FILE_NAME begins with a letter, a digit, '\\' or '/'.
void check_file_name(const char *file_name) {
  if (split_path_may_begin_with(file_name[0])) return;
  hint_bad_file_name(file_name);
  std::fputs(reports::BAD_FILE_NAME_LINE, stdout);
  fail_report(reports::BAD_FILE_NAME, "filename[0] is not alnum");
}

// Writes "%s %08lx" of WORD (LENGTH characters, at most WORD_BUFFER_SIZE - 1)
// and POSTING into LINE (WORD_LINE_SIZE bytes, zero bytes after the text)
// and adds its first byte to *CHECKSUM.
void form_word_line(char *line, const char *word, size_t length, uint32_t posting,
                    double *checksum) {
  std::memset(line, 0, WORD_LINE_SIZE);
  std::memcpy(line, word, length);
  char *p = line + length;
  *p++ = ' ';
  // Eight digits always, one per four bits (faster here than a general
  // conversion and a fill: this runs once per word).
  static const char hex_digits[] = "0123456789abcdef";
  for (int i = WORD_LINE_POSTING_DIGITS - 1; i >= 0; --i) {
    p[i] = hex_digits[posting & 0xF];
    posting >>= 4;
  }
  *checksum += static_cast<unsigned char>(line[0]);
}

// The sorter of every run; its scratch room is reused from run to run.
line_sorter run_sorter(RUN_LINES);

// Order check and checksum check of the COUNT sorted LINES against the
// CHECKSUM summed while they were formed: errors 10 and 28, through SPLIT.
template <typename Split>
void check_run(char **lines, int count, double checksum, const char *file_name, Split &split) {
  double sorted_sum = 0;
  for (int i = 0; i < count; ++i) {
    if (i + 1 < count && std::strcmp(lines[i], lines[i + 1]) > 0) {
      std::string pair = format_text("\nlines %s,%s", lines[i], lines[i + 1]);
      split.fail(reports::BAD_SORT, pair.c_str(), "");
    }
    sorted_sum += static_cast<unsigned char>(lines[i][0]);
  }
  if (sorted_sum != checksum) {
    std::string message =
        format_text(reports::SORT_CHECKSUM.text, file_name, count > 0 ? lines[0] : "");
    split.fail({reports::SORT_CHECKSUM.code, message.c_str()}, "  ", "  ");
  }
}

// The name of the next run file; refuses the build before the 16-bit
// counter would name a run a second time.
std::string next_run_name(const char *directory, const char *pass_letters) {
  if (splitter.runs_written >= MAX_RUN_FILES) {
    fail_console(reports::TOO_MANY_RUNS, static_cast<long>(MAX_RUN_FILES));
  }
  unsigned counter = static_cast<unsigned>(splitter.runs_written++);
  return format_text("%s%08x.%s", directory, counter, pass_letters);
}

// The title record of the document starting at the current position:
// taken from the scanner's read-ahead when it holds the text there, else
// read through TEXT.
void write_title(FILE *text, const char *index_name) {
  int32_t position = scanner_position();
  unsigned char title[INDEX_TITLE_TEXT];
  int count = scanner_text_at(position, title, INDEX_TITLE_TEXT);
  if (count < 0) {
    doctitle_out(text, position, index_name);
  } else {
    doctitle_out_known(text, position, title, count, index_name);
  }
}

// Creates the run file, notes it (report 101) and writes its run-list line
// to RUN_LIST; returns the run file open for the rest and the line (CR LF
// included) into LIST_LINE.
FILE *begin_run_file(const run_totals &run, const char *file_name, int32_t reserved,
                     const char *directory, const char *pass_letters, FILE *run_list,
                     std::string &list_line) {
  std::string name = next_run_name(directory, pass_letters);
  note_run_file(name);  // before it is made: a failure from then on removes it
  FILE *out = fopenlog(name.c_str(), "wb", "outfile", name.c_str());
  if (out == nullptr) {
    fail_console(reports::RUN_CREATE, name.c_str());
  }
  std::setvbuf(out, nullptr, _IONBF, 0);  // the run is handed over in whole pieces
  std::string note = format_text(reports::RUN_NOTE.text, name.c_str());
  report_error(reports::RUN_NOTE.code, note.c_str(), "  ", "  ", NOTE_NUMBER);

  list_line = split_run_list_line(run, file_name, reserved, name);
  // The run list is buffered: a refused write shows at the flush.
  if (std::fwrite(list_line.data(), 1, list_line.size(), run_list) != list_line.size() ||
      std::fflush(run_list) != 0) {
    std::fwrite(list_line.data(), 1, list_line.size(), out);  // the run begins with it
    fail_report(reports::RUN_LIST_WRITE);
  }
  return out;
}

// Error 20 unless every byte handed to OUT was written; closes it.
void end_run_file(FILE *out) {
  if (std::fflush(out) != 0 || std::ferror(out)) fail_report(reports::RUN_WRITE);
  indx_fclose(out, "outfile");
}

// The COUNT LINES, each with CR LF, from P on; returns the end.
char *put_run_lines(char *p, char *const *lines, int count) {
  for (int i = 0; i < count; ++i) {
    size_t length = strnlen(lines[i], WORD_LINE_SIZE - 1);
    std::memcpy(p, lines[i], length);
    p[length] = '\r';
    p[length + 1] = '\n';
    p += length + 2;
  }
  return p;
}

// Bytes the word lines of a run take in its file at most.
constexpr size_t RUN_LINES_ROOM = RUN_LINES * (WORD_LINE_SIZE + 1);

// Creates the run file, notes it (report 101), writes its run-list line to
// it and to RUN_LIST, then its COUNT sorted lines.
void write_run(const run_totals &run, char **lines, const char *file_name, int32_t reserved,
               const char *directory, const char *pass_letters, FILE *run_list) {
  std::string list_line;
  FILE *out =
      begin_run_file(run, file_name, reserved, directory, pass_letters, run_list, list_line);
  // The run-list line and the word lines, each with CR LF, handed over at once.
  static char body[RUN_LIST_LINE_ROOM + RUN_LINES_ROOM];  // scratch of every run
  char *p = body;
  if (list_line.size() <= RUN_LIST_LINE_ROOM) {
    std::memcpy(p, list_line.data(), list_line.size());
    p += list_line.size();
  } else {
    std::fwrite(list_line.data(), 1, list_line.size(), out);  // a long file name
  }
  p = put_run_lines(p, lines, run.count);
  std::fwrite(body, 1, static_cast<size_t>(p - body), out);
  end_run_file(out);
}

// One text file being split: its stream and where the splitting stands.
struct text_split {
  const char *file_name;
  const char *index_name;
  FILE *text;
  size_t marker_length;  // bytes of g_build.marker
  bool first_word;       // no word of the file taken yet
};

text_split open_text(const char *file_name, const char *index_name) {
  FILE *text = fopenlog(file_name, "rb", "textinput", file_name);
  if (text == nullptr) fail_report(reports::TEXT_FILE, file_name);
  scanner_start_file();
  return {file_name, index_name, text, strnlen(g_build.marker, MARKER_SIZE), true};
}

// The scanner takes a failed read for the end of the text: a file that
// could not be read to its end must not pass for a complete one.
void close_text(text_split &split) {
  if (std::ferror(split.text)) fail_console(reports::TEXT_UNREADABLE, split.file_name);
  indx_fclose(split.text, "textinput");
}

// The line buffers: one block of RUN_LINES slots, allocated once per file
// and reused for every run; LINES points at them. Returns the block.
char *allocate_line_slots(char **lines) {
  char *line_store = static_cast<char *>(std::malloc(RUN_LINES * WORD_LINE_SIZE));
  if (line_store == nullptr) fail_report(reports::LINE_MEMORY, "lines[ count ]");
  for (int i = 0; i < RUN_LINES; ++i) lines[i] = line_store + i * WORD_LINE_SIZE;
  return line_store;
}

// Appends the word line of WORD (LENGTH characters) and POSTING to RUN.
void add_line(char **lines, run_totals &run, const char *word, int length, uint32_t posting) {
  form_word_line(lines[run.count++], word, static_cast<size_t>(length), posting, &run.checksum);
}

// The separator entry "XQX" and the marker, once per build, at position 0
// of DOCUMENT.
void add_separator_entry(char **lines, run_totals &run, int32_t document) {
  char entry[WORD_BUFFER_SIZE];
  int length = std::snprintf(entry, sizeof entry, "%s%.*s", INDEX_SEPARATOR_PREFIX, WORD_MAX,
                             g_build.marker);
  add_line(lines, run, entry, length, index_posting(static_cast<uint32_t>(document), 0));
}

// Adds the lines of the next accepted word of TEXT to RUN: its word line
// (under the entry it is filed under), and where a document starts, the
// document-start entry first (the separator that starts it gives no line of
// its own). A separator that is the file's first word opens no further
// document: it marks the file's first one. SPLIT numbers the documents and
// takes their titles. Returns false at the end of the text.
template <typename Split>
bool add_next_word(text_split &text, Split &split, char **lines, run_totals &run) {
  char word[WORD_BUFFER_SIZE];
  int length = 0;
  int32_t position = 0;
  if (next_word_sized(text.text, word, &position, &length) == 0) return false;
  std::string_view entry = index_entry_of_word({word, static_cast<size_t>(length)});
  if (entry.data() != word) {
    std::memcpy(word, entry.data(), entry.size() + 1);
    length = static_cast<int>(entry.size());
  }
  bool separator = static_cast<size_t>(length) == text.marker_length &&
                   std::memcmp(word, g_build.marker, text.marker_length) == 0;
  bool document_start = separator || text.first_word;
  bool further = separator && !text.first_word;
  text.first_word = false;
  if (document_start) split.document_start(further, text.text);
  uint32_t posting = index_posting(static_cast<uint32_t>(split.document_number()),
                                   static_cast<uint32_t>(position));
  if (document_start) {
    // the first word comes at line 0 or 1 of its run, so that both lines fit
    char start[INDEX_DOC_START_ROOM];
    int start_length =
        index_doc_start_word(static_cast<uint32_t>(split.document_number()), start);
    split.entry_at(run.count);
    add_line(lines, run, start, start_length, posting);
    if (separator) return true;
  }
  add_line(lines, run, word, length, posting);
  return true;
}

// Fills RUN with word lines of TEXT until it holds RUN_LINES. Returns false
// when the text ended first.
template <typename Split>
bool fill_run(text_split &text, Split &split, char **lines, run_totals &run) {
  while (run.count < RUN_LINES) {
    if (split.take_separator_entry()) {
      add_separator_entry(lines, run, split.document_number());
    } else if (!add_next_word(text, split, lines, run)) {
      return false;
    }
  }
  return true;
}

// The runs of TEXT, the same for the build's own pass and for a worker:
// SPLIT says what a document start, a run and a failure do, and which
// document number the lines carry.
template <typename Split>
void split_runs(text_split &text, Split &split, char **lines, line_sorter &sorter) {
  for (bool more = true; more;) {
    run_totals run = {scanner_stream_position(text.text), 0, 0, 0.0};
    split.check_name();
    more = fill_run(text, split, lines, run);
    run.end_offset = scanner_stream_position(text.text);
    if (!more) split.scan_ended(run.end_offset);
    split.run_formed(lines, run.count);
    if (run.count > 1) sorter.sort_slots(lines, static_cast<size_t>(run.count), WORD_LINE_SIZE);
    check_run(lines, run.count, run.checksum, text.file_name, split);
    split.run_sorted(run, lines);
  }
}

// The build's own splitting: the document number of the build, titles and
// runs written as they come, failures end the build.
struct build_split {
  const char *file_name;
  int32_t reserved;
  const char *directory;
  const char *pass_letters;
  FILE *run_list;
  const char *index_name;

  int32_t document_number() const { return g_build.document_number; }
  bool take_separator_entry() {
    if (!splitter.separator_entry_pending) return false;
    splitter.separator_entry_pending = false;
    return true;
  }
  void check_name() { check_file_name(file_name); }
  void document_start(bool further, FILE *text) {
    if (further) advance_document_number();
    write_title(text, index_name);
  }
  void entry_at(int) {}
  void scan_ended(long) {}
  void run_formed(char **, int) {}
  void run_sorted(const run_totals &run, char **lines) {
    write_run(run, lines, file_name, reserved, directory, pass_letters, run_list);
  }
  [[noreturn]] void fail(const numbered_report &report, const char *second, const char *third) {
    fail_report(report, second, third);
  }
};

// Where the digits of a document-start entry's number begin in its line.
constexpr int ENTRY_DIGITS_AT = sizeof INDEX_DOC_START_PREFIX - 1;
constexpr int ENTRY_DIGITS = static_cast<int>(INDEX_DOC_START_DIGITS);

// Adds FIRST to the document half of the posting that ends at END (its
// last eight digits, the first four of them).
void add_to_posting_end(char *end, uint32_t first) {
  static const char hex_digits[] = "0123456789abcdef";
  char *digits = end - WORD_LINE_POSTING_DIGITS;
  uint32_t half = 0;
  for (int d = 0; d < WORD_LINE_POSTING_DIGITS / 2; ++d) {
    char c = digits[d];
    half = half * 16 + static_cast<uint32_t>(c <= '9' ? c - '0' : c - 'a' + 10);
  }
  half = (half + first) & INDEX_LOW_16_BITS;
  for (int d = WORD_LINE_POSTING_DIGITS / 2 - 1; d >= 0; --d) {
    digits[d] = hex_digits[half & 0xF];
    half >>= 4;
  }
}

// The same for a word line in its slot.
void add_to_document_half(char *line, uint32_t first) {
  add_to_posting_end(line + strnlen(line, WORD_LINE_SIZE - 1), first);
}

// Adds FIRST to the document number spelled by the entry's DIGITS.
void add_to_entry_digits(char *digits, uint32_t first) {
  unsigned number = 0;
  for (int d = 0; d < ENTRY_DIGITS; ++d)
    number = number * 10 + static_cast<unsigned>(digits[d] - '0');
  number = (number + first) & INDEX_LOW_16_BITS;
  for (int d = ENTRY_DIGITS - 1; d >= 0; --d) {
    digits[d] = static_cast<char>('0' + number % 10);
    number /= 10;
  }
}

// Ends a worker's splitting of a file early.
struct split_stopped {};

// A worker's splitting: document numbers counted from 0 within the file
// and made the build's own (split_events::first_document added) when a run
// is complete; titles, runs and failures told to EVENTS. Runs nothing of
// the build itself.
class worker_split {
 public:
  worker_split(const char *file_name, bool separator_entry, split_events &events)
      : file_name_(file_name), separator_entry_(separator_entry), events_(events) {}

  int32_t document_number() const { return further_; }
  bool take_separator_entry() {
    if (!separator_entry_) return false;
    separator_entry_ = false;
    return true;
  }
  void check_name() {
    char first = file_name_[0];
    if (is_ascii_alnum(first) || first == '\\' || first == '/') return;
    tell_noise();
    events_.failed({split_failure_kind::bad_name, 0, {}, {}, {}});
    throw split_stopped{};
  }
  void document_start(bool further, FILE *text) {
    if (further) ++further_;
    split_title title;
    title.further = further;
    title.position = scanner_position();
    title.count = scanner_text_at(title.position, title.text, INDEX_TITLE_TEXT);
    // where reading the record through the stream would leave it
    struct stat info;
    long size = fstat(fileno(text), &info) == 0 ? static_cast<long>(info.st_size) : 0;
    title.text_position = title.position >= size
                              ? title.position
                              : std::min<long>(title.position + INDEX_TITLE_RECORD, size);
    if (title.count < 0) {
      ssize_t got = pread(fileno(text), title.text, INDEX_TITLE_TEXT, title.position);
      title.count = got > 0 ? static_cast<int>(got) : 0;
    }
    tell_noise();
    events_.document_start(title);
  }
  void entry_at(int index) { entries_.push_back(index); }
  void scan_ended(long length) {
    tell_noise();
    events_.documents(further_ + 1, length, runs_ + 1);
  }
  // The lines carry document numbers from 0: the build's numbers now when
  // the file's first document is known, else where the entries are, so
  // that the numbers can be added once the run is sorted.
  void run_formed(char **lines, int count) {
    int32_t known = events_.known_first_document();
    numbered_ = known >= 0;
    entry_lines_.clear();
    if (numbered_) {
      uint32_t first = static_cast<uint32_t>(known);
      for (int i = 0; i < count; ++i) add_to_document_half(lines[i], first);
      for (int index : entries_) add_to_entry_digits(lines[index] + ENTRY_DIGITS_AT, first);
    } else {
      for (int index : entries_) entry_lines_.push_back(lines[index]);
      std::sort(entry_lines_.begin(), entry_lines_.end());
    }
    entries_.clear();
  }
  void run_sorted(const run_totals &run, char **lines) {
    split_run_lines formed;
    formed.numbered = numbered_;
    size_t size = 0;
    for (int i = 0; i < run.count; ++i) {
      if (!entry_lines_.empty() &&
          std::binary_search(entry_lines_.begin(), entry_lines_.end(), lines[i]))
        formed.entries.push_back(static_cast<uint32_t>(size));
      size += strnlen(lines[i], WORD_LINE_SIZE - 1) + 2;
    }
    formed.body.assign(size, '\0');
    put_run_lines(formed.body.data(), lines, run.count);
    tell_noise();
    ++runs_;
    events_.run(run, std::move(formed));
  }
  [[noreturn]] void fail(const numbered_report &report, const char *second, const char *third) {
    tell_noise();
    events_.failed({split_failure_kind::report, report.code, report.text, second, third});
    throw split_stopped{};
  }

  // Tells EVENTS once that the noise words were asked for in this file.
  void tell_noise() {
    if (noise_told_ || !noise_asked()) return;
    noise_told_ = true;
    events_.noise_asked();
  }

 private:
  const char *file_name_;
  bool separator_entry_;
  split_events &events_;
  int32_t further_ = 0;        // further documents met so far
  int32_t runs_ = 0;           // runs handed over so far
  std::vector<int> entries_;   // lines of the run that are document-start entries
  std::vector<const char *> entry_lines_;  // the same lines, by place, while unnumbered
  bool numbered_ = true;       // the run being formed carries the build's numbers
  bool noise_told_ = false;
};

}  // namespace

void hackfile(const char *file_name, int32_t reserved, const char *pass_letters, FILE *run_list,
              const char *out_dir, const char *index_name) {
  char **lines = static_cast<char **>(std::malloc(RUN_LINES * sizeof(char *)));
  if (lines == nullptr) fail_report(reports::REFERENCE_MEMORY);
  const char *directory = run_directory(out_dir);
  text_split text = open_text(file_name, index_name);
  char *line_store = allocate_line_slots(lines);

  build_split split = {file_name, reserved, directory, pass_letters, run_list, index_name};
  split_runs(text, split, lines, run_sorter);

  close_text(text);
  std::free(line_store);
  std::free(lines);
}

std::string run_list_name(int pass) { return format_text("%s%03d", RUN_LIST_PREFIX, pass); }

split_scratch::split_scratch()
    : line_store(static_cast<size_t>(RUN_LINES) * WORD_LINE_SIZE), lines(RUN_LINES),
      sorter(RUN_LINES), block(READ_BLOCK_SIZE) {
  for (size_t i = 0; i < static_cast<size_t>(RUN_LINES); ++i)
    lines[i] = &line_store[i * WORD_LINE_SIZE];
}

void split_number_run(split_run_lines &lines, uint32_t first) {
  if (lines.numbered) return;
  lines.numbered = true;
  std::string &body = lines.body;
  for (uint32_t entry : lines.entries)
    add_to_entry_digits(body.data() + entry + ENTRY_DIGITS_AT, first);
  lines.entries.clear();
  // each line ends with its posting and CR LF
  std::vector<std::string_view> views;
  bool ordered = true;
  std::string_view previous;
  for (size_t at = 0; at < body.size();) {
    size_t end = body.find('\n', at);
    if (end == std::string::npos) end = body.size() - 1;
    char *posting_end = body.data() + end - 1;  // at the CR
    add_to_posting_end(posting_end, first);
    std::string_view line(body.data() + at, end - 1 - at);
    if (ordered && !views.empty() && line < previous) ordered = false;
    views.push_back(line);
    previous = line;
    at = end + 1;
  }
  if (ordered) return;
  std::sort(views.begin(), views.end());
  std::string sorted;
  sorted.reserve(body.size());
  for (std::string_view line : views) {
    sorted.append(line);
    sorted.append("\r\n");
  }
  body.swap(sorted);
}

void split_file_apart(const char *file_name, bool separator_entry, split_events &events,
                      split_scratch &scratch) {
  scanner_use_block(scratch.block.data());
  noise_clear_asked();
  FILE *text = open_regular_stream(file_name, "rb");
  if (text == nullptr) {
    events.failed({split_failure_kind::open, 0, {}, {}, {}});
    return;
  }
  events.opened(text);
  scanner_start_file();
  worker_split split(file_name, separator_entry, events);
  text_split apart = {file_name, nullptr, text, strnlen(g_build.marker, MARKER_SIZE), true};
  try {
    split_runs(apart, split, scratch.lines.data(), scratch.sorter);
  } catch (const split_stopped &) {
    std::fclose(text);
    return;
  } catch (...) {  // the pass stops
    std::fclose(text);
    throw;
  }
  bool unread = std::ferror(text) != 0;
  std::fclose(text);
  split.tell_noise();
  if (unread) {
    events.failed({split_failure_kind::read, 0, {}, {}, {}});
    return;
  }
  events.done();
}

const char *split_run_directory(const char *out_dir) {
  size_t length = std::strlen(out_dir);
  if (length > 0 && out_dir[length - 1] == '\\') return out_dir;
  if (length == 0 || equal_nocase(out_dir, DEFAULT_DIRECTORY)) return "";
  return nullptr;
}

std::string split_run_list_line(const run_totals &run, const char *file_name, int32_t reserved,
                                const std::string &name) {
  std::string line =
      format_text("* %-13s %08ld %08ld %08ld %06d %08g %s", file_name, static_cast<long>(reserved),
                  run.start_offset, run.end_offset, run.count, run.checksum, name.c_str());
  line += "\r\n";
  return line;
}

void split_run_file_write(split_run_file &run, const std::string &lines) {
  FILE *out = open_regular_stream(run.name.c_str(), "wb");
  run.created = out != nullptr;
  run.written = false;
  if (out == nullptr) return;
  int fd = fileno(out);  // nothing goes through the stream's buffer
  run.written = write_all(fd, run.list_line.data(), run.list_line.size()) == run.list_line.size() &&
                write_all(fd, lines.data(), lines.size()) == lines.size();
  std::fclose(out);
}

void issue_split_run(const split_run_file &run, const char *pass_letters, FILE *run_list,
                     gathered_file *list_blocks, const char *out_dir) {
  std::string name = next_run_name(run_directory(out_dir), pass_letters);
  if (!run.created || name != run.name) fail_console(reports::RUN_CREATE, name.c_str());
  note_run_file(name);
  const void *shown = journal_note_worker_open(name.c_str(), "wb", "outfile", name.c_str());
  std::string note = format_text(reports::RUN_NOTE.text, name.c_str());
  report_error(reports::RUN_NOTE.code, note.c_str(), "  ", "  ", NOTE_NUMBER);
  bool listed;
  if (list_blocks != nullptr && list_blocks->gathering()) {
    list_blocks->put(run.list_line.data(), run.list_line.size());
    listed = !list_blocks->failed();
  } else {
    listed = std::fwrite(run.list_line.data(), 1, run.list_line.size(), run_list) ==
                 run.list_line.size() &&
             std::fflush(run_list) == 0;
  }
  if (!listed) {
    // hackfile has written the run-list line alone to the run file by now
    struct stat info;
    if (stat(name.c_str(), &info) == 0 && info.st_size > static_cast<off_t>(run.list_line.size()))
      (void)!truncate(name.c_str(), static_cast<off_t>(run.list_line.size()));
    fail_report(reports::RUN_LIST_WRITE);
  }
  if (!run.written) fail_report(reports::RUN_WRITE);
  journal_note_worker_close(shown, "outfile");
}

void split_failure_end(const split_failure &failure, const char *file_name) {
  switch (failure.kind) {
    case split_failure_kind::open:
      fail_report(reports::TEXT_FILE, file_name);
    case split_failure_kind::bad_name:
      check_file_name(file_name);
      break;
    case split_failure_kind::report:
      fail_report({failure.code, failure.message.c_str()}, failure.second.c_str(),
                  failure.third.c_str());
    case split_failure_kind::read:
      break;
  }
  fail_console(reports::TEXT_UNREADABLE, file_name);
}

bool split_take_separator_entry() {
  if (!splitter.separator_entry_pending) return false;
  splitter.separator_entry_pending = false;
  return true;
}

bool split_separator_entry_pending() { return splitter.separator_entry_pending; }

bool split_path_may_begin_with(char c) { return is_ascii_alnum(c) || c == '\\' || c == '/'; }

void splitter_reset() { splitter = {0, true}; }

void splitter_set_runs_written(int32_t runs) { splitter.runs_written = runs; }

int32_t splitter_runs_written() { return splitter.runs_written; }
