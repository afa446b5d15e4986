// hackfile: documents, word lines and runs of one text file.
#include "indexer/splitter.h"

#include "format/fd_io.h"
#include "format/index_format.h"
#include "format/text_bytes.h"
#include "indexer/build_state.h"
#include "indexer/gathered_file.h"
#include "indexer/journal.h"
#include "indexer/line_order.h"
#include "indexer/noise.h"
#include "indexer/reports.h"
#include "indexer/scanner.h"
#include "indexer/split_issue.h"
#include "indexer/text_format.h"
#include "indexer/titles.h"

#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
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

bool equal_nocase(const char *a, const char *b) {
  for (; *a != '\0' && *b != '\0'; ++a, ++b) {
    char x = (*a >= 'a' && *a <= 'z') ? static_cast<char>(*a - 'a' + 'A') : *a;
    char y = (*b >= 'a' && *b <= 'z') ? static_cast<char>(*b - 'a' + 'A') : *b;
    if (x != y) return false;
  }
  return *a == *b;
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

// The sorter of the build's own thread; its scratch room is reused from
// run to run.
line_sorter run_sorter(RUN_LINES);

// Order check and checksum check of the COUNT sorted LINES against the
// CHECKSUM summed while they were formed: errors 10 and 28, through SPLIT.
// KEYS are the lines' sort keys (line_order.h), in the same order.
template <typename Split>
void check_run(char **lines, const line_key *keys, int count, double checksum,
               const char *file_name, Split &split) {
  double sorted_sum = 0;
  for (int i = 0; i < count; ++i) {
    if (i + 1 < count && line_key_less(keys[i + 1], keys[i])) {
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

// The COUNT lines of KEYS (each in a slot of WORD_LINE_SIZE bytes), each
// with CR LF, from P on; returns the end. Each slot is copied whole, so
// WORD_LINE_SIZE bytes of room must follow the last line's end; the next
// line is written over what lies past a line's CR LF.
char *put_run_lines(char *p, const line_key *keys, int count) {
  for (int i = 0; i < count; ++i) {
    size_t length = keys[i].line.size();
    std::memcpy(p, keys[i].line.data(), WORD_LINE_SIZE);
    p[length] = '\r';
    p[length + 1] = '\n';
    p += length + 2;
  }
  return p;
}

// One text file being split: its stream and where the splitting stands.
struct text_split {
  const char *file_name;
  FILE *text;
  size_t marker_length;  // bytes of g_build.marker
  bool first_word;       // no word of the file taken yet
};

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
  run.bytes += static_cast<size_t>(length) + 1 + WORD_LINE_POSTING_DIGITS + 2;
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
    more = fill_run(text, split, lines, run);
    run.end_offset = scanner_stream_position(text.text);
    if (!more) split.scan_ended(run.end_offset);
    split.run_formed(lines, run.count);
    // (one line is sorted too: its key gives its length)
    if (run.count > 0) sorter.sort_slots(lines, static_cast<size_t>(run.count), WORD_LINE_SIZE);
    check_run(lines, sorter.sorted_keys(), run.count, run.checksum, text.file_name, split);
    split.run_sorted(run, lines, sorter.sorted_keys());
  }
}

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

// Ends the splitting of a file early.
struct split_stopped {};

// The splitting of one file, the same on the build's own thread and on a
// worker: documents counted from the file's first one, titles, runs and
// failures told to EVENTS. When the file's first document is not known as
// it begins (a worker ahead of the files before it), the lines count from
// 0 and are made the build's own (split_events::known_first_document
// added) once a run is complete, or once it is issued.
class file_split {
 public:
  file_split(const char *file_name, int32_t first_document, bool separator_entry,
             split_events &events)
      : file_name_(file_name), first_(first_document), separator_entry_(separator_entry),
        events_(events) {}

  int32_t document_number() const { return (first_ >= 0 ? first_ : 0) + further_; }
  bool take_separator_entry() {
    if (!separator_entry_) return false;
    separator_entry_ = false;
    return true;
  }
  // Report 9 unless the file's name may begin a path.
  void check_name() {
    if (split_path_may_begin_with(file_name_[0])) return;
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
    // where reading the record through the stream would leave it (the
    // size is asked again only near the end of what it was)
    if (size_ < 0 || title.position + INDEX_TITLE_RECORD > size_) {
      struct stat info;
      size_ = fstat(fileno(text), &info) == 0 ? static_cast<long>(info.st_size) : 0;
    }
    long size = size_;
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
  void entry_at(int index) {
    if (first_ < 0) entries_.push_back(index);
  }
  void scan_ended(long length) {
    tell_noise();
    events_.documents(further_ + 1, length, runs_ + 1);
  }
  // Lines counted from 0 carry the build's numbers now when the file's
  // first document is known, else they keep where the entries are, so
  // that the numbers can be added once the run is sorted.
  void run_formed(char **lines, int count) {
    entry_lines_.clear();
    if (first_ >= 0) {
      numbered_ = true;
      return;
    }
    int32_t known = events_.known_first_document();
    numbered_ = known >= 0;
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
  void run_sorted(const run_totals &run, char **lines, const line_key *keys) {
    formed_.numbered = numbered_;
    formed_.entries.clear();
    if (!entry_lines_.empty()) {
      size_t at = 0;
      for (int i = 0; i < run.count; ++i) {
        if (std::binary_search(entry_lines_.begin(), entry_lines_.end(), lines[i]))
          formed_.entries.push_back(static_cast<uint32_t>(at));
        at += keys[i].line.size() + 2;
      }
    }
    formed_.body.resize(run.bytes + WORD_LINE_SIZE);  // the room put_run_lines copies into
    put_run_lines(formed_.body.data(), keys, run.count);
    formed_.body.resize(run.bytes);
    tell_noise();
    ++runs_;
    events_.run(run, formed_);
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
  int32_t first_;              // the file's first document, -1 while unknown
  bool separator_entry_;
  split_events &events_;
  int32_t further_ = 0;        // further documents met so far
  int32_t runs_ = 0;           // runs handed over so far
  std::vector<int> entries_;   // lines of the run that are document-start entries
  std::vector<const char *> entry_lines_;  // the same lines, by place, while unnumbered
  bool numbered_ = true;       // the run being formed carries the build's numbers
  bool noise_told_ = false;
  long size_ = -1;             // of the text, as last asked
  split_run_lines formed_;     // the run handed over; its room is kept when it is left
};

// Splits the open TEXT of FILE_NAME through SPLIT; false when it stopped
// early (its failure told).
bool split_text(const char *file_name, FILE *text, file_split &split, char **lines,
                line_sorter &sorter) {
  scanner_start_file();
  text_split apart = {file_name, text, strnlen(g_build.marker, MARKER_SIZE), true};
  try {
    split.check_name();
    split_runs(apart, split, lines, sorter);
  } catch (const split_stopped &) {
    return false;
  }
  return true;
}

// The events of a file split inline by the build's own thread: each one
// issued as it comes.
class inline_events final : public split_events {
 public:
  inline_events(file_issue &issue, int32_t first_document)
      : issue_(issue), first_(first_document) {}
  void opened(const void *) override {}
  // the list is loaded by the first word tested, journalled there
  void noise_asked() override {}
  void document_start(const split_title &title) override { issue_.title(title); }
  void documents(int32_t, long, int32_t) override {}
  int32_t known_first_document() override { return first_; }
  void run(const run_totals &totals, split_run_lines &lines) override {
    issue_.run_now(totals, lines.body);
  }
  void failed(split_failure &&failure) override { issue_.fail(failure); }
  void done() override {}

 private:
  file_issue &issue_;
  int32_t first_;
};

}  // namespace

void hackfile(const char *file_name, int32_t reserved, const char *pass_letters, FILE *run_list,
              const char *out_dir, const char *index_name) {
  char **lines = static_cast<char **>(std::malloc(RUN_LINES * sizeof(char *)));
  if (lines == nullptr) fail_report(reports::REFERENCE_MEMORY);
  file_issue issue(file_name, reserved, pass_letters, run_list, nullptr, out_dir, index_name);
  FILE *text = fopenlog(file_name, "rb", "textinput", file_name);
  if (text == nullptr) issue.fail({split_failure_kind::open, 0, {}, {}, {}});
  char *line_store = allocate_line_slots(lines);

  scanner_use_block(nullptr);
  inline_events events(issue, g_build.document_number);
  file_split split(file_name, g_build.document_number, split_take_separator_entry(), events);
  split_text(file_name, text, split, lines, run_sorter);
  // the scanner takes a failed read for the end of the text: a file that
  // could not be read to its end must not pass for a complete one
  if (std::ferror(text)) issue.fail({split_failure_kind::read, 0, {}, {}, {}});
  indx_fclose(text, "textinput");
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
  file_split split(file_name, events.known_first_document(), separator_entry, events);
  bool whole;
  try {
    whole = split_text(file_name, text, split, scratch.lines.data(), scratch.sorter);
  } catch (...) {  // the pass stops
    std::fclose(text);
    throw;
  }
  bool unread = std::ferror(text) != 0;
  std::fclose(text);
  if (!whole) return;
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

bool split_run_file_put(int fd, const split_run_file &run, const std::string &lines) {
  // one write for both as a rule, the rest piece by piece
  iovec pieces[2] = {{const_cast<char *>(run.list_line.data()), run.list_line.size()},
                     {const_cast<char *>(lines.data()), lines.size()}};
  ssize_t n;
  do {
    n = writev(fd, pieces, 2);
  } while (n < 0 && errno == EINTR);
  size_t taken = n > 0 ? static_cast<size_t>(n) : 0;
  size_t head = std::min(taken, run.list_line.size());
  size_t tail = taken - head;
  return write_all(fd, run.list_line.data() + head, run.list_line.size() - head) ==
             run.list_line.size() - head &&
         write_all(fd, lines.data() + tail, lines.size() - tail) == lines.size() - tail;
}

void split_run_file_write(split_run_file &run, const std::string &lines) {
  // a descriptor, no stream: the workers make thousands of these side by
  // side, and the C library links and unlinks every stream under one lock
  int out = open_regular_file(run.name.c_str(), "wb");
  run.created = out >= 0;
  run.written = false;
  if (out < 0) return;
  run.written = split_run_file_put(out, run, lines);
  close(out);
}

std::string split_next_run_name(const char *directory, const char *pass_letters) {
  if (splitter.runs_written >= MAX_RUN_FILES) {
    fail_console(reports::TOO_MANY_RUNS, static_cast<long>(MAX_RUN_FILES));
  }
  unsigned counter = static_cast<unsigned>(splitter.runs_written++);
  return format_text("%s%08x.%s", directory, counter, pass_letters);
}

bool split_take_separator_entry() {
  if (!splitter.separator_entry_pending) return false;
  splitter.separator_entry_pending = false;
  return true;
}

bool split_separator_entry_pending() { return splitter.separator_entry_pending; }

bool split_path_may_begin_with(char c) { return is_ascii_alnum(c) || c == '\\' || c == '/'; }

void splitter_reset() { splitter = {0, true}; }

void splitter_release_room() { run_sorter.release(); }

void splitter_set_runs_written(int32_t runs) { splitter.runs_written = runs; }

int32_t splitter_runs_written() { return splitter.runs_written; }
