// The entry form on the memory backend: the template, the field's colours
// while it runs, editing keys, fixed template characters and several fields.
#include "tests/kit/kit_fixture.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

const char FORTY_STARS[] = "****************************************";

// The key source of the tests: keys from the kit, Enter and Esc end the form.
// It records the attribute of the field's first cell and the cursor at every
// call.
struct source_log {
  std::vector<uint8_t> field_attr;
  std::vector<int> cursor_col;
  std::vector<bool> cursor_visible;
  int field_row, field_col;  // screen position of the field watched
} log_;

uint16_t test_keys(int *done) {
  log_.field_attr.push_back(kit_cell_at(log_.field_row, log_.field_col).attr);
  int row, col;
  cursor_read(&row, &col);
  log_.cursor_col.push_back(col);
  log_.cursor_visible.push_back(kit_cursor_visible());
  uint16_t key = key_get();
  if (key == KC_ENTER || key == KC_ESC) {
    *done = 1;
    return 0x0100;  // returned with done: the form must not use it
  }
  return key;
}

class form_test : public kit_fixture {
 protected:
  // The search entry window and its 40-position field at window row 1,
  // column 15 (screen row 3, columns 22-61).
  void SetUp() override {
    kit_fixture::SetUp();
    log_ = source_log{};
    log_.field_row = 3;
    log_.field_col = 22;
    window_open(1, 6, 5, 65, BORDER_DOUBLE, 27, 87);
    form_begin(27, 112);
    std::memset(buffer, 'x', sizeof buffer - 1);  // blanked by form_field
    buffer[sizeof buffer - 1] = '\0';  // a text even in tests with fields of their own
  }
  void type(const std::string &text) {
    for (char c : text) backend.push_key(static_cast<uint16_t>(static_cast<uint8_t>(c)));
  }
  std::string run_with(const std::vector<uint16_t> &keys) {
    for (uint16_t k : keys) backend.push_key(k);
    backend.push_key(KC_ENTER);
    form_key_source(test_keys);
    EXPECT_EQ(form_run(), 0);
    return std::string(buffer);
  }
  static std::string padded(const std::string &s, size_t width = 40) {
    return s + std::string(width - s.size(), ' ');
  }
  char buffer[41];
};

TEST_F(form_test, FieldIsBlankedAndDrawnIdleThenInTheEditAttributeWhileRunning) {
  form_field(1, 15, buffer, FORTY_STARS, 0);
  EXPECT_EQ(std::string(buffer), std::string(40, ' '));
  EXPECT_TRUE(row_attr(3, 22, 61, 27));
  EXPECT_TRUE(row_attr(3, 21, 21, 87));
  EXPECT_TRUE(row_attr(3, 62, 62, 87));

  type("hi");
  run_with({});
  ASSERT_EQ(log_.field_attr.size(), 3u);
  for (uint8_t attr : log_.field_attr) EXPECT_EQ(attr, 112);
  EXPECT_EQ(log_.cursor_col, (std::vector<int>{22, 23, 24}));
  EXPECT_EQ(log_.cursor_visible, (std::vector<bool>{true, true, true}));
  EXPECT_EQ(row_text(3, 22, 25), "hi  ");
  EXPECT_TRUE(row_attr(3, 22, 61, 27));  // idle again when the form ends
}

TEST_F(form_test, EditingKeys) {
  struct edit_case {
    const char *name;
    std::vector<uint16_t> keys;
    const char *expected;
  };
  const uint16_t a = 0x1E61, b = 0x3062, c = 0x2E63, d = 0x2064, X = 0x2D58, Y = 0x1559;
  const edit_case cases[] = {
      {"typing", {a, b, c}, "abc"},
      {"insert before the cursor", {a, b, c, KC_LEFT, KC_LEFT, X}, "aXbc"},
      {"home inserts at the front", {a, b, c, KC_HOME, X}, "Xabc"},
      {"backspace", {a, b, c, KC_BACKSPACE}, "ab"},
      {"backspace in the middle", {a, b, c, KC_LEFT, KC_BACKSPACE}, "ac"},
      {"backspace at the start", {a, KC_HOME, KC_BACKSPACE}, "a"},
      {"delete at the cursor", {a, b, c, KC_HOME, KC_DELETE}, "bc"},
      {"insert key overwrites", {a, b, c, KC_HOME, KC_INSERT, X, Y}, "XYc"},
      {"end goes after the text", {a, b, c, KC_HOME, KC_END, d}, "abcd"},
      {"right over blanks", {a, KC_RIGHT, KC_RIGHT, b}, "a  b"},
      {"left at the start", {KC_LEFT, a}, "a"},
      {"other keys are ignored", {a, KC_F1, 0x00E9, 0x0E7F, KC_PGDN, 0x0001, b}, "ab"},
      {"blank typed", {a, 0x3920, b}, "a b"},
  };
  for (const edit_case &t : cases) {
    SCOPED_TRACE(t.name);
    form_begin(27, 112);
    form_field(1, 15, buffer, FORTY_STARS, 0);
    EXPECT_EQ(run_with(t.keys), padded(t.expected));
  }
}

TEST_F(form_test, AFullFieldRefusesInsertsAndBackspaceTakesTheLastCharacter) {
  form_field(1, 15, buffer, FORTY_STARS, 0);
  std::string forty = "0123456789abcdefghijklmnopqrstuvwxyzABCD";
  type(forty);
  std::vector<uint16_t> more = {0x2C7A};  // one more character: refused
  EXPECT_EQ(run_with(more), forty);
  form_field(1, 15, buffer, FORTY_STARS, 1);
  backend.push_key(KC_END);
  EXPECT_EQ(run_with({KC_BACKSPACE}), forty.substr(0, 39) + " ");
  EXPECT_EQ(log_.cursor_col.back(), 61);
}

TEST_F(form_test, KeptTextIsPaddedAndEditable) {
  std::strcpy(buffer, "abc");
  form_field(1, 15, buffer, FORTY_STARS, 1);
  EXPECT_EQ(std::string(buffer), padded("abc"));
  EXPECT_EQ(row_text(3, 22, 25), "abc ");
  EXPECT_EQ(run_with({0x2D58}), padded("Xabc"));
}

TEST_F(form_test, FixedTemplateCharactersStayInPlace) {
  char date[9];
  form_field(0, 0, date, "**-**-**", 0);
  EXPECT_EQ(std::string(date), "  -  -  ");
  EXPECT_EQ(row_text(2, 7, 14), "  -  -  ");
  type("123456");
  run_with({});
  EXPECT_EQ(std::string(date), "12-34-56");
  form_field(0, 0, date, "**-**-**", 1);
  EXPECT_EQ(std::string(date), "12-34-56");
  run_with({KC_DELETE, KC_RIGHT, KC_RIGHT, 0x2D58});
  EXPECT_EQ(std::string(date), "23-X4-56");  // Delete freed the last position
}

TEST_F(form_test, TabAndUpMoveBetweenFields) {
  char first[4], second[4];
  form_field(0, 0, first, "***", 0);
  form_field(2, 0, second, "***", 0);
  log_.field_row = 4;  // watch the second field (screen row 4, column 7)
  log_.field_col = 7;
  type("a");
  backend.push_key(KC_TAB);
  type("b");
  backend.push_key(KC_UP);
  type("c");
  backend.push_key(KC_DOWN);
  backend.push_key(KC_DOWN);  // past the last field: the first again
  type("d");
  run_with({});
  EXPECT_EQ(std::string(first), "dca");
  EXPECT_EQ(std::string(second), "b  ");
  EXPECT_EQ(log_.field_attr, (std::vector<uint8_t>{27, 27, 112, 112, 27, 27, 112, 27, 27}));
}

TEST_F(form_test, WithoutAKeySourceEscOrEnterOnTheLastFieldEnds) {
  form_field(1, 15, buffer, FORTY_STARS, 0);
  type("ab");
  backend.push_key(KC_ESC);
  type("zz");
  form_key_source(nullptr);
  EXPECT_EQ(form_run(), 0);
  EXPECT_EQ(std::string(buffer), padded("ab"));
  EXPECT_EQ(backend.keys_left(), 2);

  char second[4];
  form_begin(27, 112);
  form_field(1, 15, buffer, FORTY_STARS, 0);
  form_field(2, 0, second, "***", 0);
  backend.push_key(KC_ENTER);  // to the second field
  type("q");
  backend.push_key(KC_ENTER);  // ends
  EXPECT_EQ(form_run(), 0);
  EXPECT_EQ(std::string(buffer), padded("zz"));  // the keys left from the first run
  EXPECT_EQ(std::string(second), "q  ");
  EXPECT_EQ(backend.keys_left(), 0);
}

// A key source that, on F1, opens a box over the form's window and runs a
// form of its own in it (Esc or Enter end it), as a search box over a list
// does; with close_outer the inner form's source closes the outer form's
// window at its first key.
struct nested_log {
  char inner[6];
  bool close_outer = false;  // the inner form's source closes the outer window
  window_handle outer_window = 0;
} nested_;

uint16_t inner_keys(int *done) {
  uint16_t key = key_get();
  if (key == KC_ESC || key == KC_ENTER) *done = 1;
  if (nested_.close_outer) {
    window_handle box = window_active();
    window_activate(nested_.outer_window);
    window_close();
    if (box != nested_.outer_window) window_activate(box);
    *done = 1;
  }
  return key;
}

uint16_t outer_keys(int *done) {
  for (;;) {
    uint16_t key = key_get();
    if (key == KC_ESC) {
      *done = 1;
      return key;
    }
    if (key != KC_F1) return key;
    window_open(10, 10, 14, 40, BORDER_DOUBLE, 27, 87);
    form_begin(27, 112);
    form_field(1, 1, nested_.inner, "*****", 0);
    form_key_source(inner_keys);
    form_run();
    window_close();
  }
}

TEST_F(form_test, AFormRunFromTheKeySourceLeavesTheOuterFormRunning) {
  struct nested_case {
    const char *name;
    std::vector<uint16_t> inner_keys;  // keys typed into the box, ending it
  };
  const nested_case cases[] = {
      {"the box cancelled", {KC_ESC}},
      {"a text typed and accepted", {0x2267, KC_ENTER}},
      {"a text typed, then cancelled", {0x2267, 0x1E61, KC_ESC}},
  };
  for (const nested_case &t : cases) {
    SCOPED_TRACE(t.name);
    nested_ = nested_log{};
    form_begin(27, 112);
    form_field(1, 15, buffer, FORTY_STARS, 0);
    form_key_source(outer_keys);
    type("w");
    backend.push_key(KC_F1);
    for (uint16_t k : t.inner_keys) backend.push_key(k);
    type("xqa");
    backend.push_key(KC_ESC);
    EXPECT_EQ(form_run(), 0);
    EXPECT_EQ(std::string(buffer), padded("wxqa"));
    EXPECT_EQ(backend.keys_left(), 0);
  }
}

TEST_F(form_test, ClosingTheOuterWindowFromAnInnerFormEndsTheOuterForm) {
  nested_ = nested_log{};
  nested_.outer_window = window_active();
  nested_.close_outer = true;
  form_field(1, 15, buffer, FORTY_STARS, 0);
  form_key_source(outer_keys);
  type("w");
  backend.push_key(KC_F1);
  backend.push_key(0x2267);  // the inner source closes the outer window at this key
  type("x");
  EXPECT_EQ(form_run(), 0);
  EXPECT_EQ(std::string(buffer), padded("w"));  // the x came after the outer form ended
}

TEST_F(form_test, CursorVisibilityComesBack) {
  cursor_hide();
  form_field(1, 15, buffer, FORTY_STARS, 0);
  run_with({});
  EXPECT_EQ(log_.cursor_visible, std::vector<bool>{true});
  EXPECT_FALSE(kit_cursor_visible());
}

TEST_F(form_test, AFormWithoutFieldsOrWindowDoesNothing) {
  form_key_source(test_keys);
  EXPECT_EQ(form_run(), -1);
  form_field(1, 15, buffer, FORTY_STARS, 0);
  window_close();
  EXPECT_EQ(form_run(), -1);
  EXPECT_TRUE(log_.field_attr.empty());

  kit_attach(&backend);  // no window at all: fields are ignored
  form_begin(27, 112);
  std::strcpy(buffer, "keep");
  form_field(0, 0, buffer, FORTY_STARS, 0);
  EXPECT_EQ(std::string(buffer), "keep");
  EXPECT_EQ(form_run(), -1);
}

}  // namespace

namespace {

// Screen ROW from FIRST to LAST as UTF-8: a Unicode cell as its character,
// any other cell as its byte.
std::string cells_utf8(int row, int first, int last) {
  std::string s;
  for (int c = first; c <= last; ++c) {
    kit_cell cell = kit_cell_at(row, c);
    uint32_t code = kit_cell_code(cell);
    if (code == 0) {
      s += static_cast<char>(cell.ch);
    } else if (code < 0x800) {
      s += static_cast<char>(0xC0 | code >> 6);
      s += static_cast<char>(0x80 | (code & 0x3F));
    } else {
      s += static_cast<char>(0xE0 | code >> 12);
      s += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      s += static_cast<char>(0x80 | (code & 0x3F));
    }
  }
  return s;
}

std::vector<uint16_t> bytes_of(const std::string &text) {
  std::vector<uint16_t> keys;
  for (char c : text) keys.push_back(static_cast<uint16_t>(static_cast<uint8_t>(c)));
  return keys;
}

std::vector<uint16_t> operator+(std::vector<uint16_t> a, const std::vector<uint16_t> &b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

}  // namespace

// A character typed as its UTF-8 bytes (one key each, scan code 0) is one
// unit: held as its bytes, shown in one cell, stepped over and taken away
// whole; a sequence that is not well-formed is dropped.
TEST_F(form_test, Utf8CharactersAreTypedShownAndEditedWhole) {
  struct utf8_case {
    const char *name;
    std::vector<uint16_t> keys;
    const char *expected;  // the buffer, without its padding
    const char *shown;     // the field's first cells
    int cursor_col;        // where the cursor stands at the end
  };
  const std::vector<uint16_t> zurich = bytes_of("z\u00FCrich");
  const utf8_case cases[] = {
      {"typed", zurich, "z\u00FCrich", "z\u00FCrich  ", 28},
      {"left steps over the character", zurich + std::vector<uint16_t>{KC_HOME, KC_RIGHT, KC_RIGHT, 0x2D58},
       "z\u00FCXrich", "z\u00FCXrich ", 25},
      {"backspace takes it whole", bytes_of("z\u00FC") + std::vector<uint16_t>{KC_BACKSPACE},
       "z", "z   ", 23},
      {"delete takes it whole", zurich + std::vector<uint16_t>{KC_HOME, KC_RIGHT, KC_DELETE},
       "zrich", "zrich ", 23},
      {"left from the end", bytes_of("\u00FC\u00E9") + std::vector<uint16_t>{KC_LEFT, 0x2D58},
       "\u00FCX\u00E9", "\u00FCX\u00E9 ", 24},
      {"overwrite replaces all its bytes",
       bytes_of("\u00FCb") + std::vector<uint16_t>{KC_HOME, KC_INSERT, 0x2D58}, "Xb", "Xb  ", 23},
      {"a lone continuation byte or a cut sequence is dropped",
       std::vector<uint16_t>{0x00BC, 0x00C3, 0x1E61, 0x00E2, 0x0082, 0x3062}, "ab", "ab  ", 24},
      {"an overlong sequence is dropped", {0x00C0, 0x00AF, 0x1E61}, "a", "a   ", 23},
      {"a wide character shows as a stand-in", bytes_of("\u4E2Da"), "\u4E2Da", "?a  ", 24},
  };
  for (const utf8_case &t : cases) {
    SCOPED_TRACE(t.name);
    form_begin(27, 112);
    form_field(1, 15, buffer, FORTY_STARS, 0);
    std::string expected = t.expected;
    EXPECT_EQ(run_with(t.keys), padded(expected));
    const std::string shown = t.shown;
    int cells = 0;
    for (char c : shown) cells += (static_cast<uint8_t>(c) & 0xC0) != 0x80;
    EXPECT_EQ(cells_utf8(3, 22, 22 + cells - 1), shown);
    EXPECT_EQ(log_.cursor_col.back(), t.cursor_col);
  }
}

// A full field refuses a character whose bytes do not all fit.
TEST_F(form_test, Utf8CharacterIntoAFieldWithoutRoomIsRefused) {
  form_field(1, 15, buffer, FORTY_STARS, 0);
  std::string thirty_nine(39, 'a');
  type(thirty_nine);
  EXPECT_EQ(run_with(bytes_of("\u00FC")), thirty_nine + " ");
}
