// The list container: a doubly linked list in which every node owns a heap
// copy of a caller's record, plus a cursor (the current node) that the
// positional lookup and the search set and the cursor operations use.
//
// Ownership: the head (`record_list`) is the caller's; nodes and their copies
// are the list's, two separate blocks of the general heap, both allocated
// through util_check_allocation (util_memory.h: out of memory runs the
// program's hook and ends it with status 99), and both freed when the node
// is removed. Counts and positions are 16-bit and start at 1. The module keeps no state of its own.
#pragma once

#include <cstdint>

struct list_node {
  list_node *next;      // following node, null for the last
  list_node *previous;  // preceding node, null for the first
  void *data;           // the node's own copy of the record
  uint16_t size;        // bytes in the copy
};

// Invariants: first and last both null or both set; first->previous and
// last->next null; current null or a node of this list.
struct record_list {
  list_node *first;    // null when empty
  list_node *last;     // null when empty
  list_node *current;  // the cursor
};

// ---- operations the browser uses ------------------------------------------

// Empties the head without freeing anything; call before any other operation.
void list_init(record_list *list);
// Adds a node at the end holding a copy of the SIZE bytes at RECORD (RECORD
// null: the copy is left unfilled for the caller). Returns the list's copy,
// not RECORD.
void *list_append(record_list *list, const void *record, uint16_t size);
// Number of nodes.
uint16_t list_count(const record_list *list);
// Moves the cursor to node N (from 1) and returns its copy; nullptr with the
// cursor null when N is 0 or larger than the count.
void *list_nth(record_list *list, uint16_t n);
// Removes and frees every node; the head stays the caller's.
void list_clear(record_list *list);

// ---- further operations ----------------------------------------------------

// Adds a node at the front; otherwise as list_append.
void *list_prepend(record_list *list, const void *record, uint16_t size);
// Unlinks NODE (a node of LIST) and frees it and its copy; a cursor on it
// becomes null.
void list_remove_node(record_list *list, list_node *node);
// Copies the first node's SIZE bytes to DESTINATION and removes the node.
// Returns DESTINATION, or nullptr when the list is empty.
// REQUIRES: DESTINATION holds the record's size.
void *list_pop_first(record_list *list, void *destination);
// The same for the last node.
void *list_pop_last(record_list *list, void *destination);
// Removes the first node, if any.
void list_drop_first(record_list *list);
// Removes the cursor's node, if any; the cursor becomes null.
void list_drop_current(record_list *list);
// Position (from 1) of the cursor's node; 0 when the cursor is null.
uint16_t list_cursor_position(const record_list *list);
// The first copy, from the front, that holds the NUL-terminated KEY as a
// string; the cursor is left on it. nullptr with the cursor null when none.
// A copy without a NUL within its size equals no key (nothing past a copy is
// read).
void *list_find_string(record_list *list, const char *key);

// An item of the sort's work array, as the comparison function receives it.
struct list_sort_item {
  void *data;     // a node's copy
  uint16_t size;  // its size
};
using list_compare_fn = int (*)(const void *item_a, const void *item_b);
// Sorts the records by COMPARE (given two list_sort_item pointers); the nodes
// keep their places and links and only the copies move between them, the
// cursor ends null. With fewer than 2 nodes nothing changes. Returns 1, or 0
// when the work array cannot be had. The work array's size is not bound to 16
// bits: a list of any length can be sorted.
int list_sort(record_list *list, list_compare_fn compare);
// The comparison supplied with the list: the two items' copies as
// NUL-terminated strings, byte by byte as unsigned values (a copy without a
// NUL ends at its size). Negative, zero or positive.
int list_compare_strings(const void *item_a, const void *item_b);
