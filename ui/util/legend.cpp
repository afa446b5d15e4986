// The key legend bar: registering, drawing and cycling label groups.
#include "ui/util/legend.h"

#include "ui/util/dbstring.h"

#include <cstring>

namespace {

constexpr char LEGEND_SPLIT = '=';  // the key part ends before the first of these
// Characters a label without "=" shows in the key attribute: the four arrow
// glyphs of the display's character set and the brackets.
constexpr unsigned char LEGEND_ARROW_UP = 24;
constexpr unsigned char LEGEND_ARROW_DOWN = 25;
constexpr unsigned char LEGEND_ARROW_RIGHT = 26;
constexpr unsigned char LEGEND_ARROW_LEFT = 27;

// Key codes of the browser's letter commands (upper case, as the browser folds them).
constexpr uint16_t LEGEND_KEY_SEARCH = 0x1F53;    // S
// The high byte is the key's scan code and the low byte its character, so these match the
// upper-case letters alone; a lower-case s arrives as 0x1F73.
constexpr uint16_t LEGEND_KEY_NEXT_HIT = 0x314E;  // N
constexpr uint8_t LEGEND_BROWSER_GROUP = 1;

// The module's state: the window legend_show_group draws into.
struct legend_state_t {
  window_handle legend_target_window = 0;  // 0: none set
};
legend_state_t legend_state;

bool legend_key_char(unsigned char ch) {
  return ch == LEGEND_ARROW_UP || ch == LEGEND_ARROW_DOWN || ch == LEGEND_ARROW_RIGHT ||
         ch == LEGEND_ARROW_LEFT || ch == '[' || ch == ']';
}

// Positions count from 1. list_nth walks from the first node and leaves the list's cursor on the
// entry, so every lookup through here moves the cursor of the caller's list.
legend_entry *legend_at(record_list *list, uint16_t position) {
  return static_cast<legend_entry *>(list_nth(list, position));
}

}  // namespace

void legend_set(uint16_t key, const char *label, record_list *list, uint8_t group) {
  uint16_t count = list_count(list);
  for (uint16_t i = 1; i <= count; i++) {
    legend_entry *entry = legend_at(list, i);
    // Both parts must agree, so one key can carry a different label in each group.
    if (entry->key == key && entry->group == group) {
      entry->label = label;
      return;
    }
  }
  legend_entry entry{key, label, group};
  list_append(list, &entry, sizeof entry);
}

uint16_t legend_draw_label(const char *label, uint16_t column) {
  size_t length = std::strlen(label);
  int16_t split = dbs_index_of(label, LEGEND_SPLIT);
  // For "[S]=Search" at column 1 the split is 3: "[S]" takes columns 1 to 3, "=Search" starts at
  // 4, and the next label goes to 1 + 10 + 2 = 13.
  if (split >= 0) {
    for (int i = 0; i < split; i++) {
      window_put_char(0, column + i, LEGEND_KEY_ATTR, label[i]);
    }
    window_print_at(0, column + split, LEGEND_LABEL_ATTR, label + split);
  } else {
    for (size_t i = 0; i < length; i++) {
      auto ch = static_cast<unsigned char>(label[i]);
      window_put_char(0, column + static_cast<int>(i),
                      legend_key_char(ch) ? LEGEND_KEY_ATTR : LEGEND_LABEL_ATTR, label[i]);
    }
  }
  return static_cast<uint16_t>(column + length + LEGEND_LABEL_GAP);
}

void legend_draw_group(record_list *list, uint8_t group) {
  window_clear(window_text_attr());
  uint16_t column = LEGEND_FIRST_COLUMN;
  uint16_t count = list_count(list);
  for (uint16_t i = 1; i <= count; i++) {
    const legend_entry *entry = legend_at(list, i);
    // Entries of other groups take no columns. The browser's four arrows, one character each, land
    // on columns 1, 4, 7 and 10, and [PgUp] on 13.
    if (entry->group == group) column = legend_draw_label(entry->label, column);
  }
}

uint8_t legend_has_key(uint16_t key, record_list *list) {
  uint16_t count = list_count(list);
  for (uint16_t i = 1; i <= count; i++) {
    if (legend_at(list, i)->key == key) return 1;
  }
  return 0;
}

void legend_remove(uint16_t key, record_list *list) {
  uint16_t count = list_count(list);
  for (uint16_t i = 1; i <= count; i++) {
    if (legend_at(list, i)->key == key) {  // the cursor is on that entry now
      // Dropping the entry clears the cursor and shortens the list, so COUNT no longer holds and
      // the loop must end here.
      list_drop_current(list);
      return;
    }
  }
}

void legend_set_window(window_handle handle) { legend_state.legend_target_window = handle; }

void legend_show_group(record_list *list, uint8_t group) {
  // legend_draw_group draws into whichever window is active, so the caller's window is noted
  // before the target takes its place.
  window_handle remembered = window_active();
  window_activate(legend_state.legend_target_window);
  legend_draw_group(list, group);
  window_activate(remembered);
}

void legend_first_group(record_list *list, uint8_t &current_group, uint8_t &highest_group) {
  current_group = 1;
  // Starting from 1 covers a list without entries, for which legend_next_group then stays on group
  // 1.
  highest_group = 1;
  uint16_t count = list_count(list);
  for (uint16_t i = 1; i <= count; i++) {
    uint8_t group = legend_at(list, i)->group;
    if (group > highest_group) highest_group = group;
  }
  legend_show_group(list, current_group);
}

void legend_next_group(record_list *list, uint8_t &current_group, uint8_t &highest_group) {
  // Counted wider than 8 bits, so that group 255 is followed by 1, not 0.
  int next = current_group + 1;
  // With a highest group of 3 the order is 1, 2, 3, 1. A group number without entries is not
  // skipped: it shows as an empty bar.
  current_group = next > highest_group ? 1 : static_cast<uint8_t>(next);
  legend_show_group(list, current_group);
}

uint8_t legend_select_group(uint8_t group, uint8_t &current_group) {
  current_group = group;
  return group;
}

void legend_register_browser_keys(record_list *list) {
  static const struct {
    uint16_t key;
    const char *label;
  } browser_keys[] = {
      {KC_UP, "\x18"},           {KC_DOWN, "\x19"},           {KC_LEFT, "\x1b"},
      {KC_RIGHT, "\x1a"},        {KC_PGUP, "[PgUp]"},         {KC_PGDN, "[PgDn]"},
      {KC_HOME, "[HOME]=TOP"},   {KC_END, "[END]=BOTTOM"},    {LEGEND_KEY_SEARCH, "[S]=Search"},
      {LEGEND_KEY_NEXT_HIT, "[N]=Next Hit"},
  };
  // Because legend_set looks for the key and group first, a second call on the same list renews
  // the labels in place and appends nothing.
  for (const auto &k : browser_keys) legend_set(k.key, k.label, list, LEGEND_BROWSER_GROUP);
}

// The lists belong to the callers and keep their entries.
void legend_reset() { legend_state = legend_state_t{}; }
