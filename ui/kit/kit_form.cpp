// The entry form: fields laid on the active window by a template, edited in
// place with keys from a key-source routine.
//
// A field's '*' positions are its entry positions; the cursor moves over
// them only, as an index 0..m for m entry positions (m: just past the last).
// Inserting and deleting shift the text along the entry positions, so fixed
// template characters stay where they stand.
//
// A field holds UTF-8 as well: keys of scan code 0 with a byte of 0x80 and
// above (the terminal gives a character so, one byte a key, in a UTF-8
// locale only) are gathered into a character, taken whole when it is
// well-formed and fits. A well-formed sequence in the field is one unit:
// it shows in one cell (kit_utf8_unit; a wide or zero-width character as
// '?'), the cursor steps over it, Backspace and Delete take it whole. The
// cells of a field's text after a multi-byte character move left by its
// extra bytes, and the field ends in as many blanks.
#include "ui/kit/kit.h"

#include "ui/kit/kit_internal.h"

#include <cstring>

namespace {

constexpr char ENTRY_POSITION = '*';
constexpr uint8_t FIRST_TYPED = 0x20;  // bytes an entry position takes
constexpr uint8_t LAST_TYPED = 0x7E;
constexpr uint8_t FIRST_UTF8_BYTE = 0x80;
constexpr char STAND_IN = '?';  // a character the field cannot show in one cell

// The entry positions of a field: columns of its '*' characters.
struct entry_positions {
  int count;
  int column[KIT_COLS];
};

entry_positions positions_of(const kit_form_field &f) {
  entry_positions p{};
  for (int i = 0; i < f.width; ++i) {
    if (f.templ[i] == ENTRY_POSITION) p.column[p.count++] = i;
  }
  return p;
}

// Length of the unit at byte I of F's buffer (1 unless a multi-byte
// character starts there); *CODE as kit_utf8_unit.
int unit_at(const kit_form_field &f, int i, uint32_t *code) {
  return kit_utf8_unit(f.buffer + i, f.width - i, code);
}

// The cell column (from the field's start) where byte I of F shows.
int cell_of_byte(const kit_form_field &f, int i) {
  int cell = 0;
  uint32_t code;
  for (int b = 0; b < i && b < f.width; ++cell) b += unit_at(f, b, &code);
  return cell + (i > f.width ? i - f.width : 0);
}

void draw_field(kit_window &w, const kit_form_field &f, uint8_t attr) {
  int cell = 0;
  for (int i = 0; i < f.width; ++cell) {
    uint32_t code;
    int n = unit_at(f, i, &code);
    if (n == 1) {
      kit_window_put(w, f.row, f.col + cell, {static_cast<uint8_t>(f.buffer[i]), attr});
    } else if (code != 0) {
      kit_cell shown{static_cast<uint8_t>(code & 0xFF), attr,
                     static_cast<uint16_t>(KIT_WIDE_CHAR | (code >> KIT_WIDE_LOW_BITS))};
      kit_window_put(w, f.row, f.col + cell, shown);
    } else {
      kit_window_put(w, f.row, f.col + cell, {static_cast<uint8_t>(STAND_IN), attr});
    }
    i += n;
  }
  for (; cell < f.width; ++cell) kit_window_put(w, f.row, f.col + cell, {KIT_BLANK, attr});
}

// Screen cursor on entry index K of field F.
void place_cursor(const kit_window &w, const kit_form_field &f, const entry_positions &p, int k) {
  int byte = p.count == 0 ? 0 : k < p.count ? p.column[k] : p.column[p.count - 1] + 1;
  int column = cell_of_byte(f, byte);
  int row = kit_inside_top(w) + f.row;
  int col = kit_inside_left(w) + f.col + column;
  int last_col = kit_inside_left(w) + kit_inside_cols(w) - 1;
  cursor_place(row, col < last_col ? col : last_col);
}

// Editing state of the field being edited.
struct edit_state {
  kit_form_field *field;
  entry_positions positions;
  int index;      // cursor, 0..positions.count
  bool insert;    // insert (true) or overwrite typed characters
  char gathered[4];   // bytes of a UTF-8 character typed so far
  int gathered_count;
};

char &entry(edit_state &e, int k) { return e.field->buffer[e.positions.column[k]]; }

// Bytes of the unit at entry index K (0 past the end).
int unit_length(edit_state &e, int k) {
  if (k >= e.positions.count) return 0;
  uint32_t code;
  int n = unit_at(*e.field, e.positions.column[k], &code);
  // A unit spans entry positions side by side only.
  for (int j = 1; j < n; ++j) {
    if (k + j >= e.positions.count || e.positions.column[k + j] != e.positions.column[k] + j) return 1;
  }
  return n;
}

// The entry index of the unit before index K.
int unit_before(edit_state &e, int k) {
  int at = 0;
  for (int next = 0; next < k;) {
    at = next;
    next += unit_length(e, next);
  }
  return at;
}

void delete_at(edit_state &e, int k) {
  int m = e.positions.count;
  if (k < 0 || k >= m) return;
  for (int j = k; j + 1 < m; ++j) entry(e, j) = entry(e, j + 1);
  entry(e, m - 1) = static_cast<char>(KIT_BLANK);
}

void delete_unit(edit_state &e, int k) {
  for (int n = unit_length(e, k); n > 0; --n) delete_at(e, k);
}

// Puts the COUNT bytes at BYTES in at the cursor as one unit.
void type_unit(edit_state &e, const char *bytes, int count) {
  int m = e.positions.count;
  if (e.index + count > m) return;
  if (!e.insert) delete_unit(e, e.index);
  for (int j = m - count; j < m; ++j) {
    if (entry(e, j) != KIT_BLANK) return;  // the field is full
  }
  for (int j = m - 1; j >= e.index + count; --j) entry(e, j) = entry(e, j - count);
  for (int j = 0; j < count; ++j) entry(e, e.index + j) = bytes[j];
  e.index += count;
}

void type_char(edit_state &e, char ch) {
  int m = e.positions.count;
  if (e.index >= m) return;
  if (e.insert) {
    if (entry(e, m - 1) != KIT_BLANK) return;  // the field is full
    for (int j = m - 1; j > e.index; --j) entry(e, j) = entry(e, j - 1);
  } else {
    // overwriting a multi-byte character takes all of it
    int n = unit_length(e, e.index);
    for (int j = 1; j < n; ++j) delete_at(e, e.index + 1);
  }
  entry(e, e.index) = ch;
  ++e.index;
}

// One byte of a UTF-8 character typed: the character goes in when its last
// byte has come and it is well-formed; anything else is dropped.
void type_utf8_byte(edit_state &e, uint8_t byte) {
  bool lead = (byte & 0xC0) == 0xC0;
  if (lead) e.gathered_count = 0;
  if (e.gathered_count == 0 && !lead) return;
  if (e.gathered_count == static_cast<int>(sizeof e.gathered)) {
    e.gathered_count = 0;
    return;
  }
  e.gathered[e.gathered_count++] = static_cast<char>(byte);
  uint8_t first = static_cast<uint8_t>(e.gathered[0]);
  int want = first >= 0xF0 ? 4 : first >= 0xE0 ? 3 : 2;
  if (e.gathered_count < want) return;
  uint32_t code;
  int n = kit_utf8_decode(reinterpret_cast<const unsigned char *>(e.gathered), e.gathered_count, &code);
  e.gathered_count = 0;
  if (n == want) type_unit(e, e.gathered, n);
}

int end_index(edit_state &e) {
  int k = e.positions.count;
  while (k > 0 && entry(e, k - 1) == KIT_BLANK) --k;
  return k;
}

// Applies KEY to the field; returns the field to edit next (+1, -1 or 0).
int edit(edit_state &e, uint16_t key) {
  switch (key) {
    case KC_BACKSPACE:
      if (e.index > 0) {
        int from = unit_before(e, e.index);
        while (e.index > from) delete_at(e, --e.index);
      }
      return 0;
    case KC_DELETE: delete_unit(e, e.index); return 0;
    case KC_LEFT:
      if (e.index > 0) e.index = unit_before(e, e.index);
      return 0;
    case KC_RIGHT:
      if (e.index < e.positions.count) e.index += unit_length(e, e.index);
      return 0;
    case KC_HOME: e.index = 0; return 0;
    case KC_END: e.index = end_index(e); return 0;
    case KC_INSERT: e.insert = !e.insert; return 0;
    case KC_TAB:
    case KC_ENTER:
    case KC_DOWN: return 1;
    case KC_SHIFT_TAB:
    case KC_UP: return -1;
    default: break;
  }
  uint8_t ch = key & 0xFF;
  if (key >= FIRST_UTF8_BYTE && key <= 0xFF) {
    type_utf8_byte(e, ch);
    return 0;
  }
  e.gathered_count = 0;
  if (ch >= FIRST_TYPED && ch <= LAST_TYPED) type_char(e, static_cast<char>(ch));
  return 0;
}

void start_field(edit_state &e, kit_form &form, int number) {
  e.field = &form.fields[number];
  e.positions = positions_of(*e.field);
  e.index = 0;
  e.gathered_count = 0;
}

}  // namespace

void form_begin(uint8_t idle_attr, uint8_t edit_attr) {
  kit.form = kit_form{};
  kit.form.window = window_active();
  kit.form.idle_attr = idle_attr;
  kit.form.edit_attr = edit_attr;
}

void form_field(int row, int col, char *buffer, const char *templ, int keep) {
  kit_form &form = kit.form;
  kit_window *w = kit_find_window(form.window);
  if (w == nullptr || buffer == nullptr || templ == nullptr) return;
  if (form.count == KIT_FORM_MAX_FIELDS) return;
  kit_form_field &f = form.fields[form.count++];
  f.row = row;
  f.col = col;
  f.width = static_cast<int>(strnlen(templ, KIT_COLS));
  std::memcpy(f.templ, templ, f.width);
  f.templ[f.width] = '\0';
  f.buffer = buffer;
  int kept = keep ? static_cast<int>(strnlen(buffer, f.width)) : 0;
  for (int i = 0; i < f.width; ++i) {
    if (f.templ[i] != ENTRY_POSITION) {
      buffer[i] = f.templ[i];
    } else if (i >= kept) {
      buffer[i] = static_cast<char>(KIT_BLANK);
    }
  }
  buffer[f.width] = '\0';
  draw_field(*w, f, form.idle_attr);
}

void form_key_source(form_key_routine routine) { kit.form.routine = routine; }

int form_run() {
  // The form runs on its own copy: its key source may begin and run a form
  // of its own (a box asking for a text over the window of this one), which
  // takes the kit's form; this one carries on with its fields afterwards.
  // While it runs it stands in the kit's chain of running forms, so that
  // closing its window ends it (window_close), however deep it lies.
  kit_form form = kit.form;
  if (form.count == 0 || kit_find_window(form.window) == nullptr) return -1;
  struct running_guard {
    kit_form &form;
    explicit running_guard(kit_form &f) : form(f) {
      form.outer = kit.running;
      kit.running = &form;
    }
    ~running_guard() { kit.running = form.outer; }
  } running(form);
  bool was_visible = kit_cursor_visible();
  cursor_show();
  edit_state e{};
  e.insert = true;
  int number = 0;
  start_field(e, form, number);
  for (;;) {
    kit_window *w = kit_find_window(form.window);
    if (w == nullptr) break;  // the key source closed the form's window
    draw_field(*w, *e.field, form.edit_attr);
    place_cursor(*w, *e.field, e.positions, e.index);

    int done = 0;
    uint16_t key;
    if (form.routine != nullptr) {
      key = form.routine(&done);
    } else {
      key = key_get();
      done = key == KC_ESC || (key == KC_ENTER && number == form.count - 1);
    }
    if (done) break;
    if (form.window == 0) break;

    int move = edit(e, key);
    if (move != 0) {
      draw_field(*kit_find_window(form.window), *e.field, form.idle_attr);
      number = (number + move + form.count) % form.count;
      start_field(e, form, number);
    }
  }
  if (kit_window *w = kit_find_window(form.window)) {
    for (int i = 0; i < form.count; ++i) draw_field(*w, form.fields[i], form.idle_attr);
  }
  if (!was_visible) cursor_hide();
  kit.form = form;  // the form of the kit is again the one that ran
  kit.form.outer = nullptr;
  return 0;
}
