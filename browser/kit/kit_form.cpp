// The entry form: fields laid on the active window by a template, edited in
// place with keys from a key-source routine.
//
// A field's '*' positions are its entry positions; the cursor moves over
// them only, as an index 0..m for m entry positions (m: just past the last).
// Inserting and deleting shift the text along the entry positions, so fixed
// template characters stay where they stand.
#include "browser/kit/kit.h"

#include "browser/kit/kit_internal.h"

#include <cstring>

namespace {

constexpr char ENTRY_POSITION = '*';
constexpr uint8_t FIRST_TYPED = 0x20;  // bytes an entry position takes
constexpr uint8_t LAST_TYPED = 0x7E;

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

void draw_field(kit_window &w, const kit_form_field &f, uint8_t attr) {
  for (int i = 0; i < f.width; ++i) {
    kit_window_put(w, f.row, f.col + i, {static_cast<uint8_t>(f.buffer[i]), attr});
  }
}

// Screen cursor on entry index K of field F.
void place_cursor(const kit_window &w, const kit_form_field &f, const entry_positions &p, int k) {
  int column = p.count == 0 ? 0 : k < p.count ? p.column[k] : p.column[p.count - 1] + 1;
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
};

char &entry(edit_state &e, int k) { return e.field->buffer[e.positions.column[k]]; }

void type_char(edit_state &e, char ch) {
  int m = e.positions.count;
  if (e.index >= m) return;
  if (e.insert) {
    if (entry(e, m - 1) != KIT_BLANK) return;  // the field is full
    for (int j = m - 1; j > e.index; --j) entry(e, j) = entry(e, j - 1);
  }
  entry(e, e.index) = ch;
  ++e.index;
}

void delete_at(edit_state &e, int k) {
  int m = e.positions.count;
  if (k < 0 || k >= m) return;
  for (int j = k; j + 1 < m; ++j) entry(e, j) = entry(e, j + 1);
  entry(e, m - 1) = static_cast<char>(KIT_BLANK);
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
      if (e.index > 0) delete_at(e, --e.index);
      return 0;
    case KC_DELETE: delete_at(e, e.index); return 0;
    case KC_LEFT:
      if (e.index > 0) --e.index;
      return 0;
    case KC_RIGHT:
      if (e.index < e.positions.count) ++e.index;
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
  if (ch >= FIRST_TYPED && ch <= LAST_TYPED) type_char(e, static_cast<char>(ch));
  return 0;
}

void start_field(edit_state &e, kit_form &form, int number) {
  e.field = &form.fields[number];
  e.positions = positions_of(*e.field);
  e.index = 0;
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
