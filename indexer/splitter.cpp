// hackfile: documents, word lines and runs of one text file.
#include "indexer/splitter.h"

#include "format/index_format.h"
#include "indexer/build_state.h"
#include "indexer/journal.h"
#include "indexer/line_order.h"
#include "indexer/reports.h"
#include "indexer/scanner.h"
#include "indexer/text_format.h"
#include "indexer/titles.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Splitter state of the build, kept from one text file to the next.
struct splitter_state {
  int32_t runs_written;          // run files named so far, 0..MAX_RUN_FILES
  bool separator_entry_pending;  // set at program start; cleared by the separator entry
};

splitter_state splitter = {0, true};

constexpr int POSTING_DIGITS = 8;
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
  size_t length = std::strlen(out_dir);
  if (length > 0 && out_dir[length - 1] == '\\') return out_dir;
  if (length == 0 || equal_nocase(out_dir, DEFAULT_DIRECTORY)) return "";
  fail_report(reports::RUN_DIRECTORY);
}

bool is_ascii_alnum(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Error 9 unless FILE_NAME begins with a letter, a digit, '\\' or '/'.
void check_file_name(const char *file_name) {
  char first = file_name[0];
  if (is_ascii_alnum(first) || first == '\\' || first == '/') return;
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
  for (int i = POSTING_DIGITS - 1; i >= 0; --i) {
    p[i] = hex_digits[posting & 0xF];
    posting >>= 4;
  }
  *checksum += static_cast<unsigned char>(line[0]);
}

// The sorter of every run; its scratch room is reused from run to run.
line_sorter run_sorter(RUN_LINES);

// Order check and checksum check of the COUNT sorted LINES against the
// CHECKSUM summed while they were formed: errors 10 and 28.
void check_run(char **lines, int count, double checksum, const char *file_name) {
  double sorted_sum = 0;
  for (int i = 0; i < count; ++i) {
    if (i + 1 < count && std::strcmp(lines[i], lines[i + 1]) > 0) {
      std::string pair = format_text("\nlines %s,%s", lines[i], lines[i + 1]);
      fail_report(reports::BAD_SORT, pair.c_str());
    }
    sorted_sum += static_cast<unsigned char>(lines[i][0]);
  }
  if (sorted_sum != checksum) {
    std::string message =
        format_text(reports::SORT_CHECKSUM.text, file_name, count > 0 ? lines[0] : "");
    fail_report({reports::SORT_CHECKSUM.code, message.c_str()}, "  ", "  ");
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

// One run's totals, as its run-list line shows them.
struct run_totals {
  long start_offset;
  long end_offset;
  int count;
  double checksum;
};

// Creates the run file, notes it (report 101), writes its run-list line to
// it and to RUN_LIST, then its COUNT sorted lines.
void write_run(const run_totals &run, char **lines, const char *file_name, int32_t reserved,
               const char *directory, const char *pass_letters, FILE *run_list) {
  std::string name = next_run_name(directory, pass_letters);
  FILE *out = fopenlog(name.c_str(), "wb", "outfile", name.c_str());
  if (out == nullptr) {
    fail_console(reports::RUN_CREATE, name.c_str());
  }
  note_run_file(name);
  std::setvbuf(out, nullptr, _IONBF, 0);  // the run is handed over in whole pieces
  std::string note = format_text(reports::RUN_NOTE.text, name.c_str());
  report_error(reports::RUN_NOTE.code, note.c_str(), "  ", "  ", NOTE_NUMBER);

  std::string list_line =
      format_text("* %-13s %08ld %08ld %08ld %06d %08g %s", file_name, static_cast<long>(reserved),
             run.start_offset, run.end_offset, run.count, run.checksum, name.c_str());
  list_line += "\r\n";
  // The run list is buffered: a refused write shows at the flush.
  if (std::fwrite(list_line.data(), 1, list_line.size(), run_list) != list_line.size() ||
      std::fflush(run_list) != 0) {
    std::fwrite(list_line.data(), 1, list_line.size(), out);  // the run begins with it
    fail_report(reports::RUN_LIST_WRITE);
  }

  // The run-list line and the word lines, each with CR LF, handed over at once.
  static char body[RUN_LIST_LINE_ROOM + RUN_LINES * (WORD_LINE_SIZE + 1)];  // scratch of every run
  char *p = body;
  if (list_line.size() <= RUN_LIST_LINE_ROOM) {
    std::memcpy(p, list_line.data(), list_line.size());
    p += list_line.size();
  } else {
    std::fwrite(list_line.data(), 1, list_line.size(), out);  // a long file name
  }
  for (int i = 0; i < run.count; ++i) {
    size_t length = strnlen(lines[i], WORD_LINE_SIZE - 1);
    std::memcpy(p, lines[i], length);
    p[length] = '\r';
    p[length + 1] = '\n';
    p += length + 2;
  }
  std::fwrite(body, 1, static_cast<size_t>(p - body), out);
  if (std::fflush(out) != 0 || std::ferror(out)) fail_report(reports::RUN_WRITE);
  indx_fclose(out, "outfile");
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

// The separator entry "XQX" and the marker, once per build, at position 0.
void add_separator_entry(char **lines, run_totals &run) {
  splitter.separator_entry_pending = false;
  char entry[WORD_BUFFER_SIZE];
  int length = std::snprintf(entry, sizeof entry, "%s%.*s", INDEX_SEPARATOR_PREFIX, WORD_MAX,
                             g_build.marker);
  add_line(lines, run, entry, length,
           index_posting(static_cast<uint32_t>(g_build.document_number), 0));
}

// Adds the lines of the next accepted word of SPLIT's text to RUN: its word
// line (under the entry it is filed under), and where a document starts,
// the document-start entry first (the separator that starts it gives no
// line of its own). A separator that is the file's first word opens no
// further document: it marks the file's first one. Returns false at the
// end of the text.
bool add_next_word(text_split &split, char **lines, run_totals &run) {
  char word[WORD_BUFFER_SIZE];
  int length = 0;
  int32_t position = 0;
  if (next_word_sized(split.text, word, &position, &length) == 0) return false;
  std::string_view entry = index_entry_of_word({word, static_cast<size_t>(length)});
  if (entry.data() != word) {
    std::memcpy(word, entry.data(), entry.size() + 1);
    length = static_cast<int>(entry.size());
  }
  bool separator = static_cast<size_t>(length) == split.marker_length &&
                   std::memcmp(word, g_build.marker, split.marker_length) == 0;
  bool document_start = separator || split.first_word;
  if (separator && !split.first_word) advance_document_number();
  split.first_word = false;
  if (document_start) write_title(split.text, split.index_name);
  uint32_t posting = index_posting(static_cast<uint32_t>(g_build.document_number),
                                   static_cast<uint32_t>(position));
  if (document_start) {
    // the first word comes at line 0 or 1 of its run, so that both lines fit
    char start[INDEX_DOC_START_ROOM];
    int start_length = index_doc_start_word(static_cast<uint32_t>(g_build.document_number), start);
    add_line(lines, run, start, start_length, posting);
    if (separator) return true;
  }
  add_line(lines, run, word, length, posting);
  return true;
}

// Fills RUN with word lines of SPLIT's text until it holds RUN_LINES.
// Returns false when the text ended first.
bool fill_run(text_split &split, char **lines, run_totals &run) {
  while (run.count < RUN_LINES) {
    if (splitter.separator_entry_pending) {
      add_separator_entry(lines, run);
    } else if (!add_next_word(split, lines, run)) {
      return false;
    }
  }
  return true;
}

}  // namespace

void hackfile(const char *file_name, int32_t reserved, const char *pass_letters, FILE *run_list,
              const char *out_dir, const char *index_name) {
  char **lines = static_cast<char **>(std::malloc(RUN_LINES * sizeof(char *)));
  if (lines == nullptr) fail_report(reports::REFERENCE_MEMORY);
  const char *directory = run_directory(out_dir);
  text_split split = open_text(file_name, index_name);
  char *line_store = allocate_line_slots(lines);

  for (bool more = true; more;) {
    run_totals run = {scanner_stream_position(split.text), 0, 0, 0.0};
    check_file_name(file_name);
    more = fill_run(split, lines, run);
    run.end_offset = scanner_stream_position(split.text);
    if (run.count > 1) run_sorter.sort_slots(lines, static_cast<size_t>(run.count), WORD_LINE_SIZE);
    check_run(lines, run.count, run.checksum, file_name);
    write_run(run, lines, file_name, reserved, directory, pass_letters, run_list);
  }

  close_text(split);
  std::free(line_store);
  std::free(lines);
}

std::string run_list_name(int pass) { return format_text("%s%03d", RUN_LIST_PREFIX, pass); }

void splitter_reset() { splitter = {0, true}; }

void splitter_set_runs_written(int32_t runs) { splitter.runs_written = runs; }
