// Fuzz target: the browser's reader and line index over arbitrary file
// bytes, and the preparation of display and search lines: every line read
// for display (under several column shifts) and for search, prepared,
// drawn plain and with a highlight, and searched for an arbitrary target,
// into buffers of exactly the sizes the contracts give.
//
// Input: a header of the filler length (2 bytes), the filler byte, a repeat
// count (1 byte), the column-shift step (1 byte) and the target (a length
// byte, at most SEARCH_TARGET_CHARS bytes, cut at a zero byte); then the
// text. The file is the filler, then the text repeated (repeat + 1) times,
// so that long files (past the 15,000 lines and the reader's 32 KiB buffer)
// come from short inputs.
#include "ui/kit/backend.h"
#include "ui/kit/kit.h"
#include "browser/line_index.h"
#include "browser/paging.h"
#include "browser/search.h"
#include "fuzz/fuzz_support.h"

#include <cstring>
#include <memory>
#include <string>

namespace {

constexpr const char *FILE_NAME = "browsed.txt";
constexpr size_t FILE_MAX = 48 * 1024;  // past the reader's buffer and 15,000 empty lines
// Lines read in full at the start and at the end of the index (reading
// all 15,000 of a long file one by one would make every run slow).
// A page's rows (21: the target runs without a backend, on the first design's screen).
int lines_read() { return page_rows(); }

char fold(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// First match of TARGET in TEXT[FROM..LENGTH), letter case ignored, a zero
// byte in TEXT never part of a match: its offset, or -1.
int find_model(const char *text, int length, int from, const std::string &target) {
  for (int start = from < 0 ? 0 : from; start < length; ++start) {
    size_t i = 0;
    while (i < target.size() && start + static_cast<int>(i) < length &&
           text[start + i] != '\0' && fold(text[start + i]) == fold(target[i]))
      ++i;
    if (i == target.size()) return start;
  }
  return -1;
}

struct page {
  memory_backend backend;
  page() {
    kit_attach(&backend);
    window_open(0, 0, 22, 79, BORDER_SINGLE, PAGE_TEXT_ATTR, PAGE_TEXT_ATTR);
  }
  ~page() { kit_attach(nullptr); }
};

void check_line(line_file *file, int n, int shift_step, const std::string &target, int row) {
  // Display reads under a few shifts, into exactly DISPLAY_BUFFER_SIZE bytes.
  for (int shift : {0, shift_step * PAGE_SHIFT_STEP, LINE_MAX_CHARS + 1}) {
    browse_view.column_shift = shift;
    std::unique_ptr<char[]> display(new char[DISPLAY_BUFFER_SIZE]);
    int length = -1;
    bool ok = read_display_line(display.get(), n, file, &length);
    fuzz_check(length >= 0 && length <= display_read_chars(), "display line length");
    fuzz_check(display[length] == '\0', "display line not terminated");
    if (!ok) fuzz_check(length == 0, "failed display read with a text");
    draw_line(row, display.get(), length);
    draw_line_marked(row, display.get(), length, length / 2 + 3, length / 3 + 1);
    prepare_display_line(display.get(), length);
    fuzz_check(display[display_text_chars()] == '\0', "prepared line not terminated");
    for (int i = 0; i < display_text_chars(); ++i)
      fuzz_check(display[i] != '\n', "line feed left in a prepared line");
  }
  browse_view.column_shift = 0;

  std::unique_ptr<char[]> line(new char[LINE_BUFFER_SIZE]);
  int length = -1;
  read_search_line(line.get(), n, file, &length);
  fuzz_check(length >= 0 && length <= LINE_MAX_CHARS, "search line length");
  fuzz_check(line[length] == '\0', "search line not terminated");
  if (target.empty()) return;
  for (int from = 0; from < length;) {
    const char *match = search_find(line.get(), length, from, target.c_str());
    int expected = find_model(line.get(), length, from, target);
    fuzz_check(match == (expected < 0 ? nullptr : line.get() + expected), "search_find");
    if (match == nullptr) break;
    int end = match_end_column(line.get(), target.c_str(), match);
    fuzz_check(end == expected + static_cast<int>(target.size()), "match end column");
    fit_shift_to_hit(end);
    fuzz_check(browse_view.column_shift % PAGE_SHIFT_STEP == 0 &&
                   end - browse_view.column_shift <= display_read_chars(),
               "shift to a hit");
    from = end;
  }
  browse_view.column_shift = 0;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  fuzz_enter_temp_dir("line_index");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  std::string_view in(reinterpret_cast<const char *>(data), size);
  size_t filler_length = fuzz_take(in, 2) % FILE_MAX;
  char filler = static_cast<char>(fuzz_take(in, 1));
  size_t repeat = fuzz_take(in, 1) + 1;
  int shift_step = static_cast<int>(fuzz_take(in, 1));
  size_t target_length = fuzz_take(in, 1) % (SEARCH_TARGET_CHARS + 1);
  std::string target(in.substr(0, target_length));
  in.remove_prefix(target.size());
  target = target.c_str();

  std::string text(filler_length, filler);
  for (size_t i = 0; i < repeat && text.size() + in.size() <= FILE_MAX; ++i) text.append(in);
  fuzz_write_file(FILE_NAME, text);

  line_index_reset();
  search_reset();
  line_file file;
  if (line_file_open(FILE_NAME, &file) != LINE_OPEN_OK) return 0;
  fuzz_check(build_line_index(&file), "read error on a plain file");
  int lines = line_count();
  fuzz_check(lines >= 0 && lines <= LINE_INDEX_MAX_LINES, "line count");
  fuzz_check(line_offset(0) == -1 && line_offset(lines + 2) == -1, "offsets outside the index");
  for (int n = 1; n <= lines; ++n)
    fuzz_check(line_offset(n) < line_offset(n + 1), "line offsets not ascending");
  fuzz_check(line_offset(1) == 0 || lines == 0, "first line offset");
  fuzz_check(line_offset(lines + 1) <= static_cast<int64_t>(text.size()), "index past the end");

  page view;
  for (int n = 0; n <= lines + 1; ++n) {
    if (n > lines_read() && n < lines - lines_read()) n = lines - lines_read();
    check_line(&file, n, shift_step, target, n % page_rows());
  }
  line_file_close(&file);
  return 0;
}
