// Message boxes and the allocation check.
//
// A message box tells the user of an error or a refusal: a double-bordered
// window centred on the screen (rows 9-13 at 80x25 and 80x24, lower by half
// the rows a taller screen has more), with a shadow, that stays until a key
// is pressed and then goes, leaving the screen as it was. The allocation
// check stops the browser with "No More Memory Available" and exit status
// 99 when an allocation of the browser's own code has failed.
//
// State kept here: none; every call opens and closes its own window.
#pragma once

#include <cstdint>

// Box geometry (the rows at 80x25) and colours.
constexpr int MESSAGE_BOX_TOP = 9;
constexpr int MESSAGE_BOX_BOTTOM = 13;
constexpr uint8_t MESSAGE_BOX_BORDER_ATTR = 53;  // magenta on cyan
constexpr uint8_t MESSAGE_BOX_TEXT_ATTR = 49;    // blue on cyan
constexpr uint8_t MESSAGE_BOX_SHADOW_ATTR = 7;
// Longest text whose box fits an 80-column screen (with its shadow).
constexpr int MESSAGE_BOX_MAX_TEXT = 72;

constexpr int EXIT_NO_MEMORY = 99;
constexpr const char *NO_MEMORY_TEXT = "No More Memory Available";

// Shows TEXT (n characters) in a box over columns (C - n) / 2 to that plus
// n + 3 of a screen of C columns, its text on the box's third row (row 11
// at 80x25) from the box's second column, hides the cursor,
// throws away every key already waiting, waits for one key (consumed, with
// no other effect), closes the box and shows the cursor. When the box cannot
// be opened (a text of C - 6 characters or more, no memory) nothing is drawn,
// but the key wait still takes place.
void message_box(const char *text);

// Returns POINTER when it is not null. A null POINTER shows the box
// "No More Memory Available", leaves the terminal (kit_end) once it is
// answered, and ends the program with status 99; nothing else is unwound.
void *check_allocation(void *pointer);
// The stop itself: the box, kit_end, exit status 99. The browser hands it to
// the utilities as their out-of-memory hook (util_memory.h).
[[noreturn]] void out_of_memory_stop();

// The same for a typed pointer: check_allocation(static_cast<T *>(...)).
template <typename T>
T *check_allocation(T *pointer) {
  check_allocation(static_cast<void *>(pointer));
  return pointer;
}
