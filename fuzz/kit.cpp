// Fuzz target: the window kit over the in-memory backend, driven by a
// program of operations on arbitrary text: windows opened (also refused
// geometries), closed, activated, shadowed; printing, printf, titles and
// border texts, scrolling, clearing, cursor moves, screen copies; and entry
// forms with arbitrary templates edited by arbitrary keys. Checked at the
// end: with every window closed the screen is exactly the desktop (blank,
// or the last screen copy put back).
//
// Input: a sequence of operations, each an operation byte and its
// arguments (see run_operation); texts are a length byte and that many
// bytes (cut at a zero byte).
#include "ui/kit/backend.h"
#include "ui/kit/kit.h"
#include "fuzz/fuzz_support.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int MAX_OPERATIONS = 200;
constexpr int MAX_FORM_KEYS = 64;

// Keys a form is given: the editing keys by index, any other byte as a
// character key.
constexpr uint16_t FORM_KEYS[] = {KC_ESC,   KC_ENTER, KC_BACKSPACE, KC_TAB,    KC_UP,
                                  KC_DOWN,  KC_LEFT,  KC_RIGHT,     KC_HOME,   KC_END,
                                  KC_INSERT, KC_DELETE, KC_SHIFT_TAB, KC_PGUP, KC_F1};
constexpr int FORM_KEY_COUNT = sizeof FORM_KEYS / sizeof FORM_KEYS[0];

using grid = std::vector<kit_cell>;

grid screen_now() {
  grid g;
  for (int r = 0; r < KIT_ROWS; ++r)
    for (int c = 0; c < KIT_COLS; ++c) g.push_back(kit_cell_at(r, c));
  return g;
}

bool same(const grid &a, const grid &b) {
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i].ch != b[i].ch || a[i].attr != b[i].attr) return false;
  return true;
}

// The keys of the running form, handed out by form_keys.
struct {
  std::vector<uint16_t> keys;
  size_t next;
} g_form;

uint16_t form_keys(int *done) {
  if (g_form.next >= g_form.keys.size()) {
    *done = 1;
    return KC_ESC;
  }
  return g_form.keys[g_form.next++];
}

// A position argument: -2..(LIMIT + 1), so that just-outside values come too.
int place(std::string_view &in, int limit) {
  return static_cast<int>(fuzz_take(in, 1) % (limit + 4)) - 2;
}

std::string text_of(std::string_view &in) {
  size_t length = fuzz_take(in, 1);
  std::string t(in.substr(0, length));
  in.remove_prefix(t.size());
  return std::string(t.c_str());
}

struct session {
  memory_backend backend;
  grid desktop;                       // what the screen is with every window closed
  screen_copy *copy = nullptr;        // the copy taken last, not yet put back
  grid copy_cells;                    // the screen when it was taken
};

void run_form(std::string_view &in) {
  form_begin(static_cast<uint8_t>(fuzz_take(in, 1)), static_cast<uint8_t>(fuzz_take(in, 1)));
  int fields = static_cast<int>(fuzz_take(in, 1) % 4);
  std::vector<std::unique_ptr<char[]>> buffers;
  for (int i = 0; i < fields; ++i) {
    int row = place(in, KIT_ROWS);
    int col = place(in, KIT_COLS);
    int keep = static_cast<int>(fuzz_take(in, 1) & 1);
    std::string templ = text_of(in).substr(0, KIT_COLS);
    std::string kept = text_of(in).substr(0, templ.size());
    // The field's room: its template's length and a NUL, nothing more.
    buffers.emplace_back(new char[templ.size() + 1]);
    std::memset(buffers.back().get(), 'k', templ.size());
    std::memcpy(buffers.back().get(), kept.c_str(), kept.size() + 1);
    form_field(row, col, buffers.back().get(), templ.c_str(), keep);
  }
  g_form.keys.clear();
  g_form.next = 0;
  int keys = static_cast<int>(fuzz_take(in, 1) % MAX_FORM_KEYS);
  for (int i = 0; i < keys && !in.empty(); ++i) {
    uint32_t k = fuzz_take(in, 1);
    g_form.keys.push_back(k < FORM_KEY_COUNT ? FORM_KEYS[k] : static_cast<uint16_t>(k));
  }
  form_key_source(form_keys);
  form_run();
  for (size_t i = 0; i < buffers.size(); ++i)
    fuzz_check(buffers[i].get()[std::strlen(buffers[i].get())] == '\0', "field text");
}

void run_operation(session &s, std::string_view &in) {
  uint8_t attr;
  switch (fuzz_take(in, 1) % 19) {
    case 0: {
      int top = place(in, KIT_ROWS), left = place(in, KIT_COLS);
      int bottom = place(in, KIT_ROWS), right = place(in, KIT_COLS);
      static const int borders[] = {BORDER_SINGLE, BORDER_DOUBLE, BORDER_NONE, 3};
      int border = borders[fuzz_take(in, 1) % 4];
      uint8_t border_attr = static_cast<uint8_t>(fuzz_take(in, 1));
      window_open(top, left, bottom, right, border, border_attr,
                  static_cast<uint8_t>(fuzz_take(in, 1)));
      break;
    }
    case 1: window_close(); break;
    case 2: {
      int row = place(in, KIT_ROWS), col = place(in, KIT_COLS);
      attr = static_cast<uint8_t>(fuzz_take(in, 1));
      window_print_at(row, col, attr, text_of(in).c_str());
      break;
    }
    case 3: {
      int row = place(in, KIT_ROWS), col = place(in, KIT_COLS);
      attr = static_cast<uint8_t>(fuzz_take(in, 1));
      window_put_char(row, col, attr, static_cast<char>(fuzz_take(in, 1)));
      break;
    }
    case 4: window_printf("%s", text_of(in).c_str()); break;
    case 5: {
      int placement = static_cast<int>(fuzz_take(in, 1) % 5);
      attr = static_cast<uint8_t>(fuzz_take(in, 1));
      window_title(text_of(in).c_str(), placement, attr);
      break;
    }
    case 6: {
      int bottom = static_cast<int>(fuzz_take(in, 1) & 1), col = place(in, KIT_COLS);
      attr = static_cast<uint8_t>(fuzz_take(in, 1));
      window_border_text(text_of(in).c_str(), bottom, col, attr);
      break;
    }
    case 7: window_clear(static_cast<uint8_t>(fuzz_take(in, 1))); break;
    case 8: {
      int row = place(in, KIT_ROWS);
      window_scroll(row, static_cast<int>(fuzz_take(in, 1) & 1));
      break;
    }
    case 9: window_shadow(static_cast<uint8_t>(fuzz_take(in, 1))); break;
    case 10: window_activate(static_cast<window_handle>(fuzz_take(in, 1) % 40 - 2)); break;
    case 11: {
      int row = place(in, KIT_ROWS);
      window_goto(row, place(in, KIT_COLS));
      break;
    }
    case 12:
      if (s.copy == nullptr) {
        s.copy = screen_save();
        s.copy_cells = screen_now();
      }
      break;
    case 13:
      if (s.copy != nullptr) {
        screen_restore(s.copy);
        s.copy = nullptr;
        s.desktop = s.copy_cells;
      }
      break;
    case 14: {
      int row = place(in, KIT_ROWS);
      cursor_place(row, place(in, KIT_COLS));
      break;
    }
    case 15: {
      int r, c;
      cursor_hide();
      cursor_read(&r, &c);
      cursor_show();
      cursor_normal();
      break;
    }
    case 16: run_form(in); break;
    case 17: kit_fail_allocation_after(static_cast<int>(fuzz_take(in, 1) % 8) - 1); break;
    case 18: {
      auto handle = static_cast<window_handle>(fuzz_take(in, 1) % 40 - 2);
      int top = place(in, KIT_ROWS), left = place(in, KIT_COLS);
      int bottom = place(in, KIT_ROWS), right = place(in, KIT_COLS);
      window_reshape(handle, top, left, bottom, right);
      break;
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  std::string_view in(reinterpret_cast<const char *>(data), size);
  session s;
  kit_attach(&s.backend);
  s.desktop = screen_now();
  for (int i = 0; i < MAX_OPERATIONS && !in.empty(); ++i) run_operation(s, in);
  kit_fail_allocation_after(-1);
  while (window_close() == 0) {
  }
  fuzz_check(same(screen_now(), s.desktop), "closing every window left the screen changed");
  if (s.copy != nullptr) screen_restore(s.copy);
  kit_attach(nullptr);
  return 0;
}
