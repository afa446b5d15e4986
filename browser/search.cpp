// The S and N commands, the search entry window and the hit search.
#include "browser/search.h"

#include "ui/kit/kit.h"
#include "browser/message_box.h"
#include "browser/paging.h"

#include <algorithm>
#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Entry window: screen rows 1-5, columns 6-65, double border.
constexpr int ENTRY_TOP = 1, ENTRY_LEFT = 6, ENTRY_BOTTOM = 5, ENTRY_RIGHT = 65;
constexpr uint8_t ENTRY_BORDER_ATTR = 27;  // light cyan on blue
constexpr uint8_t ENTRY_INSIDE_ATTR = 87;  // light grey on magenta
constexpr uint8_t ENTRY_LABEL_ATTR = 30;   // yellow on blue
constexpr uint8_t FIELD_IDLE_ATTR = 27;
constexpr uint8_t FIELD_EDIT_ATTR = 112;   // black on light grey
constexpr uint8_t ENTRY_SHADOW_ATTR = 7;
constexpr int TITLE_PLACEMENT = 1;         // two columns in from the corner
constexpr int LABEL_ROW = 1, LABEL_COLUMN = 2;
constexpr int FIELD_ROW = 1, FIELD_COLUMN = 15;
constexpr int ACCEPT_COLUMN = 2;
constexpr char ENTRY_TITLE[] = "Search String";
constexpr char ENTRY_LABEL[] = "Search for: ";
constexpr char ENTRY_ACCEPT[] = "[Enter]=Accept";
constexpr char FIELD_TEMPLATE[] = "****************************************";
static_assert(sizeof FIELD_TEMPLATE == SEARCH_TARGET_SIZE);
constexpr uint16_t ENTRY_ACCEPTED = 256;   // handed to the form with done set

// Status window: progress at row 0, column 1; 64 blanks clear it.
constexpr int STATUS_COLUMN = 1;
constexpr int STATUS_CLEAR_WIDTH = 64;

// A hit's end stays within this many columns of the shift: the text read
// for a row but its last column (75 at 80 columns).
int hit_fit_columns() { return display_read_chars() - 1; }

constexpr char NO_TARGET[] = "No target string";
constexpr char NOT_FOUND[] = "String not found";

// The search state, zero and empty at program start.
struct search_state {
  char target[SEARCH_TARGET_SIZE];  // the text searched for; "" means none
  // Further words searched for beside the target (search_set_words): a hit
  // is the first match of any of them, target included.
  char more[SEARCH_WORDS_MAX - 1][SEARCH_TARGET_SIZE];
  int more_count;
  bool has_hit;                     // a hit is held in `line` (P steps back from it)
  char field[SEARCH_TARGET_SIZE];   // the entry form's buffer
  char line[LINE_BUFFER_SIZE];      // the line the search read last
  int line_length;                  // its length (it may hold NUL bytes)
  int hit_end;                      // column just past the last match in `line`
  int hit_length;                   // length of the target at the last hit
  int hit_row;                      // page row of `line`; outside 0..page_last_row() when off the page
  int hit_line;                     // line of the last hit; line_count() after "String not found"
};
search_state state;
// A search that finds nothing blanks its progress before "String not found"
// (search_clear_status_on_miss).
bool clear_status_before_miss = false;

// ---- the block scan ---------------------------------------------------------
// The lines below the page are not read one by one: whole blocks of the file
// are scanned for the target and only a line that may hold a match is read
// as a line. A line's text is its bytes without carriage returns, so in the
// raw bytes a match is found as it stands unless a carriage return sits
// between two of its characters; a line where a carriage return stands
// before anything but a line feed is therefore read as a line too. Targets
// of other bytes than 0x20..0x7E (the entry window allows no others) are
// searched line by line throughout.

constexpr unsigned char FIRST_PLAIN = 0x20;    // target bytes the block scan handles
constexpr unsigned char LAST_PLAIN = 0x7E;
constexpr unsigned char LETTER_CASE_BIT = 0x20;  // 'A' | 0x20 == 'a'
constexpr unsigned char RAW_CARRIAGE_RETURN = '\r';
constexpr unsigned char RAW_LINE_FEED = '\n';
#if defined(__SSE2__)
constexpr int VECTOR_BYTES = 16;
#endif

// A target prepared for the scan: each byte in lower case with the bit that
// folds a letter (0 for other bytes), so that byte b matches target byte k
// exactly when (b | fold[k]) == lower[k].
struct scan_pattern {
  unsigned char lower[SEARCH_TARGET_SIZE];
  unsigned char fold[SEARCH_TARGET_SIZE];
  int length;  // 1..SEARCH_TARGET_CHARS
};

// Prepares TARGET (a zero-terminated text of at most SEARCH_TARGET_CHARS
// bytes); false when it is empty or holds a byte outside 0x20..0x7E.
bool prepare_pattern(const char *target, scan_pattern *pattern) {
  int length = 0;
  for (; target[length] != '\0' && length < SEARCH_TARGET_CHARS; ++length) {
    unsigned char byte = static_cast<unsigned char>(target[length]);
    if (byte < FIRST_PLAIN || byte > LAST_PLAIN) return false;
    unsigned char lower = static_cast<unsigned char>(byte | LETTER_CASE_BIT);
    bool letter = lower >= 'a' && lower <= 'z';
    pattern->fold[length] = letter ? LETTER_CASE_BIT : 0;
    pattern->lower[length] = letter ? lower : byte;
  }
  pattern->length = length;
  return length > 0 && target[length] == '\0';
}

bool matches_at(const unsigned char *text, const scan_pattern &pattern) {
  for (int k = 0; k < pattern.length; ++k) {
    if ((text[k] | pattern.fold[k]) != pattern.lower[k]) return false;
  }
  return true;
}

// First P, FROM <= P < LIMIT and P + length <= SIZE, at which PATTERN
// matches TEXT (SIZE bytes); -1 when there is none. Sixteen positions at a
// time are sifted by the first and the last byte of the target.
long find_in_block(const unsigned char *text, long from, long limit, long size,
                   const scan_pattern &pattern) {
  limit = std::min(limit, size - pattern.length + 1);
  long p = from;
#if defined(__SSE2__)
  const int last = pattern.length - 1;
  const __m128i first_lower = _mm_set1_epi8(static_cast<char>(pattern.lower[0]));
  const __m128i first_fold = _mm_set1_epi8(static_cast<char>(pattern.fold[0]));
  const __m128i last_lower = _mm_set1_epi8(static_cast<char>(pattern.lower[last]));
  const __m128i last_fold = _mm_set1_epi8(static_cast<char>(pattern.fold[last]));
  for (; p < limit && p + VECTOR_BYTES + last <= size; p += VECTOR_BYTES) {
    __m128i heads = _mm_loadu_si128(reinterpret_cast<const __m128i *>(text + p));
    __m128i tails = _mm_loadu_si128(reinterpret_cast<const __m128i *>(text + p + last));
    __m128i both = _mm_and_si128(_mm_cmpeq_epi8(_mm_or_si128(heads, first_fold), first_lower),
                                 _mm_cmpeq_epi8(_mm_or_si128(tails, last_fold), last_lower));
    for (unsigned bits = static_cast<unsigned>(_mm_movemask_epi8(both)); bits != 0; bits &= bits - 1) {
      long q = p + std::countr_zero(bits);
      if (q >= limit) return -1;
      if (matches_at(text + q, pattern)) return q;
    }
  }
#endif
  for (; p < limit; ++p) {
    if (matches_at(text + p, pattern)) return p;
  }
  return -1;
}

// Position in TEXT (SIZE bytes of whole lines) of the first carriage return
// that is followed, after any further carriage returns, by a byte other
// than a line feed; SIZE when there is none. Only such a one can join two
// characters of a line's text.
long first_joining_return(const unsigned char *text, long size) {
  const unsigned char *end = text + size;
  const unsigned char *p = text;
  while (p < end) {
    const void *found = std::memchr(p, RAW_CARRIAGE_RETURN, static_cast<size_t>(end - p));
    if (found == nullptr) break;
    const unsigned char *cr = static_cast<const unsigned char *>(found);
    p = cr;
    while (p < end && *p == RAW_CARRIAGE_RETURN) ++p;
    if (p < end && *p != RAW_LINE_FEED) return cr - text;
  }
  return size;
}

// The part of the last line read that shows under the current shift.
const char *shown_part(int *length) {
  int shift = browse_view.column_shift;
  if (shift >= state.line_length) {
    *length = 0;
    return "";
  }
  *length = state.line_length - shift;
  return state.line + shift;
}

// Draws the last line read on its page row with the hit marked.
void draw_hit() {
  if (page_in_cells()) {
    page_draw_text(state.hit_row, state.line, state.line_length, state.hit_end - state.hit_length,
                   state.hit_end);
    return;
  }
  int length;
  const char *text = shown_part(&length);
  draw_line_marked(state.hit_row, text, length, state.hit_end - browse_view.column_shift,
                   state.hit_length);
}

// Draws the last line read on its page row without the hit.
void draw_unmarked() {
  if (page_in_cells()) {
    page_draw_text(state.hit_row, state.line, state.line_length, 0, 0);
    return;
  }
  int length;
  const char *text = shown_part(&length);
  window_goto(state.hit_row, PAGE_TEXT_COLUMN);
  draw_line(state.hit_row, text, length);
}

// fit_shift_to_hit for the last hit, its end counted in cells when lines
// are laid out in cells.
bool fit_shift_to_last_hit() {
  if (!page_in_cells()) return fit_shift_to_hit(state.hit_end);
  return fit_shift_to_hit(page_cell_column(state.line, state.line_length, state.hit_end));
}

// The words searched for: the target, then the further words.
int word_count() { return state.target[0] == '\0' ? 0 : 1 + state.more_count; }
const char *word_at(int k) { return k == 0 ? state.target : state.more[k - 1]; }

// The first match of any word in TEXT[FROM..LENGTH) (the longest word where
// two start at one place); its length in *MATCH_LENGTH. nullptr when none.
const char *find_hit(const char *text, int length, int from, int *match_length) {
  const char *best = nullptr;
  for (int k = 0; k < word_count(); ++k) {
    const char *word = word_at(k);
    const char *match = search_find(text, length, from, word);
    int n = static_cast<int>(std::strlen(word));
    if (match && (!best || match < best || (match == best && n > *match_length))) {
      best = match;
      *match_length = n;
    }
  }
  return best;
}

// The last match of any word in TEXT (LENGTH characters) that starts before
// BEFORE; its length in *MATCH_LENGTH. nullptr when none.
const char *find_hit_before(const char *text, int length, int before, int *match_length) {
  const char *best = nullptr;
  for (int from = 0;;) {
    int n = 0;
    const char *match = find_hit(text, length, from, &n);
    if (!match || match - text >= before) break;
    best = match;
    *match_length = n;
    from = static_cast<int>(match - text) + 1;
  }
  return best;
}

// The first line from FIRST on that may hold a match of any word.
int next_candidate_line(int first, line_file *file) {
  int best = search_next_candidate(first, state.target, file);
  for (int k = 1; k < word_count() && best > first; ++k)
    best = std::min(best, search_next_candidate(first, word_at(k), file));
  return best;
}

// Takes the hit found at MATCH (MATCH_LENGTH characters) in `line`, which
// is line N, and shows it: a hit above or below the page makes its line the
// top line, one on the page is drawn in place (under the page redrawn when
// the shift had to change).
void show_hit(int n, const char *match, int match_length, line_file *file) {
  const int top = view_top_line();
  state.has_hit = true;
  state.hit_length = match_length;
  state.hit_line = n;
  state.hit_end = static_cast<int>(match - state.line) + match_length;
  bool changed = fit_shift_to_last_hit();
  if (n > browse_view.bottom_line || n < top) {
    fill_page(n, file);
    window_goto(0, PAGE_TEXT_COLUMN);
    state.hit_row = 0;
  } else {
    state.hit_row = n - top;
    if (changed) fill_page(top, file);
    window_goto(state.hit_row, PAGE_TEXT_COLUMN);
  }
  show_line_status();
  draw_hit();
}

}  // namespace

int search_next_candidate(int first, const char *target, line_file *file) {
  const int last = line_count();
  scan_pattern pattern;
  if (first >= last || !prepare_pattern(target, &pattern)) return first;
  int n = first;
  while (n < last) {
    const char *view;
    int end;
    if (!line_file_view(file, n, &view, &end)) return n;
    const unsigned char *text = reinterpret_cast<const unsigned char *>(view);
    const int64_t base = line_offset(n);
    const long size = static_cast<long>(line_offset(end) - base);
    long joining = first_joining_return(text, size);
    int joining_line = joining < size ? line_at_offset(base + joining) : end;
    const long limit = static_cast<long>(line_offset(joining_line) - base);
    for (long from = 0;;) {
      long p = find_in_block(text, from, limit, size, pattern);
      if (p < 0) break;
      int line = line_at_offset(base + p);
      long line_end = static_cast<long>(line_offset(line + 1) - base);
      if (p + pattern.length <= line_end) return line;
      from = line_end;  // the match runs into the next line, and so would any later one in this line
    }
    if (joining_line < end) return joining_line;
    n = end;
  }
  return last;
}

window_handle search_status_window = 0;

const char *search_target() { return state.target; }

void search_clear_target() {
  state.target[0] = '\0';
  state.more_count = 0;
  state.has_hit = false;
}

void search_set_target(const char *text) {
  const char *words[] = {text};
  search_set_words(words, 1);
}

void search_set_words(const char *const *words, int count) {
  search_clear_target();
  for (int i = 0; i < count && state.more_count < SEARCH_WORDS_MAX - 1; ++i) {
    if (words[i] == nullptr || words[i][0] == '\0') continue;
    char *to = state.target[0] == '\0' ? state.target : state.more[state.more_count++];
    std::strncpy(to, words[i], SEARCH_TARGET_CHARS);
    to[SEARCH_TARGET_CHARS] = '\0';
  }
}

void search_reset() { std::memset(&state, 0, sizeof state); }

const char *search_find(const char *text, int length, int from, const char *target) {
  // The target holds no NUL byte, so no match spans one: each NUL-separated
  // segment is searched on its own.
  const char *end = text + length;
  for (const char *segment = text + (from > 0 ? from : 0); segment < end;
       segment += std::strlen(segment) + 1) {
    const char *match = text_find_nocase(target, segment);
    if (match) return match;
  }
  return nullptr;
}

int match_end_column(const char *line, const char *target, const char *match) {
  return static_cast<int>(match - line) + static_cast<int>(std::strlen(target));
}

bool fit_shift_to_hit(int column) {
  int shift = 0;
  if (column > hit_fit_columns())
    shift = (column - hit_fit_columns() + PAGE_SHIFT_STEP - 1) / PAGE_SHIFT_STEP * PAGE_SHIFT_STEP;
  if (shift == browse_view.column_shift) return false;
  browse_view.column_shift = shift;
  return true;
}

uint16_t search_entry_keys(int *done) {
  uint16_t key = key_get();
  if (key == KC_ESC) {
    *done = 1;
    return key;
  }
  if (key == KC_ENTER) {
    std::memcpy(state.target, state.field, SEARCH_TARGET_SIZE);
    state.target[SEARCH_TARGET_CHARS] = '\0';
    text_set_length(state.target, SEARCH_TARGET_CHARS);
    text_trim_right(state.target);
    *done = 1;
    return ENTRY_ACCEPTED;
  }
  return key;
}

void ask_search_string() {
  window_open(ENTRY_TOP, ENTRY_LEFT, ENTRY_BOTTOM, ENTRY_RIGHT, BORDER_DOUBLE, ENTRY_BORDER_ATTR,
              ENTRY_INSIDE_ATTR);
  form_begin(FIELD_IDLE_ATTR, FIELD_EDIT_ATTR);
  window_title(ENTRY_TITLE, TITLE_PLACEMENT, ENTRY_BORDER_ATTR);
  window_print_at(LABEL_ROW, LABEL_COLUMN, ENTRY_LABEL_ATTR, ENTRY_LABEL);
  form_field(FIELD_ROW, FIELD_COLUMN, state.field, FIELD_TEMPLATE, 0);
  window_border_text(ENTRY_ACCEPT, 1, ACCEPT_COLUMN, ENTRY_BORDER_ATTR);
  form_key_source(search_entry_keys);
  window_shadow(ENTRY_SHADOW_ATTR);
  form_run();
  window_close();
}

void show_search_status(int mode, const char *target) {
  window_handle previous = window_active();
  if (search_status_window == 0) return;
  window_activate(search_status_window);
  cursor_hide();
  window_goto(0, STATUS_COLUMN);
  if (mode == SEARCH_STATUS_SHOW) {
    window_printf("Searching for '%s'...", target);
  } else {
    char blanks[STATUS_CLEAR_WIDTH + 1];
    std::memset(blanks, ' ', STATUS_CLEAR_WIDTH);
    blanks[STATUS_CLEAR_WIDTH] = '\0';
    window_printf("%s", blanks);
  }
  window_activate(previous);
}

void search_clear_status_on_miss(bool clear) { clear_status_before_miss = clear; }

void search_file(int mode, line_file *file) {
  search_from(mode == SEARCH_MODE_TOP ? view_top_line() : 0, file);
}

void search_from(int first, line_file *file) {
  const int top = view_top_line();
  int i = first > 0 ? first : top;
  bool found = false;
  browse_view.view_moved = false;
  if (state.target[0] == '\0') {
    message_box(NO_TARGET);
    return;
  }
  if (first > 0) {
    state.hit_row = first - top;
  } else {
    // Further on in the line of the last hit.
    int match_length = 0;
    const char *match = find_hit(state.line, state.line_length, state.hit_end, &match_length);
    if (match) {
      state.hit_length = match_length;
      state.hit_end = match_end_column(state.line, "", match) + match_length;
      if (fit_shift_to_last_hit()) fill_page(top, file);
      window_goto(state.hit_row, PAGE_TEXT_COLUMN);
      draw_hit();
      return;
    }
    // None: the earlier highlight goes, the scan goes on below that line.
    if (state.hit_row >= 0 && state.hit_row <= page_last_row()) draw_unmarked();
    ++state.hit_row;
    i = state.hit_line + 1;
  }
  while (i <= line_count() && !found) {
    // Lines the block scan shows to hold no match are passed as if read.
    int candidate = next_candidate_line(i, file);
    state.hit_row += candidate - i;
    i = candidate;
    if (!read_search_line(state.line, i, file, &state.line_length)) break;
    int match_length = 0;
    const char *match = find_hit(state.line, state.line_length, 0, &match_length);
    if (!match) {
      ++i;
      ++state.hit_row;
      continue;
    }
    found = true;
    show_hit(i, match, match_length, file);
  }
  if (!found) {
    if (clear_status_before_miss) show_search_status(SEARCH_STATUS_CLEAR, state.target);
    message_box(NOT_FOUND);
    --state.hit_row;
    state.hit_line = line_count();
    state.has_hit = false;
  }
}

void search_back(line_file *file) {
  const bool moved = browse_view.view_moved;
  browse_view.view_moved = false;
  if (state.target[0] == '\0') {
    message_box(NO_TARGET);
    return;
  }
  // From the last hit while it stands, else from the end of the page's
  // bottom line.
  static char line[LINE_BUFFER_SIZE];
  int length = 0, match_length = 0;
  const char *match = nullptr;
  int n = browse_view.bottom_line;
  if (state.has_hit && !moved) {
    match = find_hit_before(state.line, state.line_length, state.hit_end - state.hit_length,
                            &match_length);
    if (match) {
      state.hit_length = match_length;
      state.hit_end = static_cast<int>(match - state.line) + match_length;
      if (fit_shift_to_last_hit()) fill_page(view_top_line(), file);
      window_goto(state.hit_row, PAGE_TEXT_COLUMN);
      draw_hit();
      return;
    }
    n = state.hit_line - 1;
  }
  for (; n >= 1 && !match; --n) {
    if (!read_search_line(line, n, file, &length)) break;
    match = find_hit_before(line, length, length + 1, &match_length);
    if (match) break;
  }
  if (!match) {
    message_box(NOT_FOUND);
    return;
  }
  // The earlier hit's highlight goes when its row stays as it is.
  if (state.has_hit && state.hit_row >= 0 && state.hit_row <= page_last_row()) draw_unmarked();
  std::memcpy(state.line, line, sizeof line);
  state.line_length = length;
  show_hit(n, state.line + (match - line), match_length, file);
}

void search_unmark_hit(line_file *file) {
  if (state.has_hit) redraw_line(state.hit_line, file);
}

void search_command(line_file *file) {
  ask_search_string();
  cursor_hide();
  if (state.target[0] == '\0') return;
  search_unmark_hit(file);
  show_search_status(SEARCH_STATUS_SHOW, state.target);
  search_file(SEARCH_MODE_TOP, file);
  show_search_status(SEARCH_STATUS_CLEAR, state.target);
  cursor_hide();
}

void search_back_command(line_file *file) {
  char before[SEARCH_TARGET_SIZE];
  std::memcpy(before, state.target, sizeof before);
  ask_search_string();
  cursor_hide();
  if (state.target[0] == '\0') return;
  if (std::strcmp(before, state.target) != 0) {
    search_unmark_hit(file);
    browse_view.view_moved = true;  // a new text: from the bottom of the page up
  }
  previous_hit_command(file);
}

void next_hit_command(line_file *file) {
  if (!browse_view.view_moved) {
    show_search_status(SEARCH_STATUS_SHOW, state.target);
    search_file(SEARCH_MODE_CONTINUE, file);
    show_search_status(SEARCH_STATUS_CLEAR, state.target);
  } else if (state.target[0] != '\0') {
    show_search_status(SEARCH_STATUS_SHOW, state.target);
    search_file(SEARCH_MODE_TOP, file);
    show_search_status(SEARCH_STATUS_CLEAR, state.target);
  } else {
    message_box(NO_TARGET);
  }
  cursor_hide();
}

void previous_hit_command(line_file *file) {
  if (state.target[0] == '\0') {
    message_box(NO_TARGET);
  } else {
    show_search_status(SEARCH_STATUS_SHOW, state.target);
    search_back(file);
    show_search_status(SEARCH_STATUS_CLEAR, state.target);
  }
  cursor_hide();
}
