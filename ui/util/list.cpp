// The list container: nodes, copies, the cursor and the payload sort.
#include "ui/util/list.h"

#include "ui/util/util_memory.h"

#include <cstdlib>
#include <cstring>

namespace {

// Heap block for a copy of SIZE bytes; a zero-byte record still gets a block
// of its own, so that no allocation can look like an exhausted heap.
void *list_alloc_copy(uint16_t size) { return std::malloc(size == 0 ? 1 : size); }

// A new unlinked node holding a copy of RECORD (or an unfilled copy when
// RECORD is null); the first node of an empty LIST becomes first and last.
// Returns nullptr when the copy could not be had.
list_node *list_new_node(record_list *list, const void *record, uint16_t size) {
  auto *node = static_cast<list_node *>(util_check_allocation(std::malloc(sizeof(list_node))));
  if (node == nullptr) return nullptr;
  node->next = nullptr;
  node->previous = nullptr;
  node->data = util_check_allocation(list_alloc_copy(size));
  if (node->data == nullptr) {
    std::free(node);
    return nullptr;
  }
  if (record != nullptr) std::memcpy(node->data, record, size);
  node->size = size;
  if (list->first == nullptr) {
    list->first = node;
    list->last = node;
  }
  return node;
}

// Length of the string in a copy: up to its NUL, or its whole size.
size_t list_copy_length(const void *data, uint16_t size) {
  const void *nul = std::memchr(data, '\0', size);
  return nul != nullptr ? static_cast<size_t>(static_cast<const char *>(nul) -
                                              static_cast<const char *>(data))
                        : size;
}

}  // namespace

void list_init(record_list *list) {
  list->first = nullptr;
  list->last = nullptr;
  list->current = nullptr;
}

void *list_append(record_list *list, const void *record, uint16_t size) {
  list_node *node = list_new_node(list, record, size);
  if (node == nullptr) return nullptr;
  if (node != list->first) {
    node->previous = list->last;
    list->last->next = node;
    list->last = node;
  }
  return node->data;
}

void *list_prepend(record_list *list, const void *record, uint16_t size) {
  list_node *node = list_new_node(list, record, size);
  if (node == nullptr) return nullptr;
  if (node != list->last) {
    node->next = list->first;
    list->first->previous = node;
    list->first = node;
  }
  return node->data;
}

uint16_t list_count(const record_list *list) {
  uint16_t count = 0;
  for (const list_node *node = list->first; node != nullptr; node = node->next) count++;
  return count;
}

void *list_nth(record_list *list, uint16_t n) {
  if (n == 0) {  // position 0 names no node
    list->current = nullptr;
    return nullptr;
  }
  list->current = list->first;
  for (uint16_t i = 1; i < n && list->current != nullptr; i++) list->current = list->current->next;
  return list->current != nullptr ? list->current->data : nullptr;
}

void list_remove_node(record_list *list, list_node *node) {
  if (list->current == node) list->current = nullptr;
  if (node == list->first) {
    list->first = node->next;
    if (list->first == nullptr) {
      list->last = nullptr;
    } else {
      list->first->previous = nullptr;
    }
  } else if (node == list->last) {
    list->last = node->previous;
    if (list->last == nullptr) {
      list->first = nullptr;
    } else {
      list->last->next = nullptr;
    }
  } else {
    node->next->previous = node->previous;
    node->previous->next = node->next;
  }
  std::free(node->data);
  std::free(node);
}

void list_clear(record_list *list) {
  while (list->first != nullptr) list_remove_node(list, list->first);
}

void *list_pop_first(record_list *list, void *destination) {
  if (list->first == nullptr) return nullptr;
  std::memcpy(destination, list->first->data, list->first->size);
  list_remove_node(list, list->first);
  return destination;
}

void *list_pop_last(record_list *list, void *destination) {
  if (list->last == nullptr) return nullptr;
  std::memcpy(destination, list->last->data, list->last->size);
  list_remove_node(list, list->last);
  return destination;
}

void list_drop_first(record_list *list) {
  if (list->first != nullptr) list_remove_node(list, list->first);
}

void list_drop_current(record_list *list) {
  if (list->current != nullptr) list_remove_node(list, list->current);
}

uint16_t list_cursor_position(const record_list *list) {
  uint16_t position = 1;
  for (const list_node *node = list->first; node != nullptr; node = node->next, position++) {
    if (node == list->current) return position;
  }
  return 0;
}

void *list_find_string(record_list *list, const char *key) {
  size_t key_length = std::strlen(key);
  for (list->current = list->first; list->current != nullptr && list->current->data != nullptr;
       list->current = list->current->next) {
    const list_node *node = list->current;
    // Equal: the copy holds the key's bytes followed by a NUL within its size.
    if (key_length < node->size && std::memcmp(node->data, key, key_length + 1) == 0) {
      return node->data;
    }
  }
  list->current = nullptr;
  return nullptr;
}

int list_sort(record_list *list, list_compare_fn compare) {
  size_t count = 0;  // counted in full: list_count is 16-bit
  for (const list_node *node = list->first; node != nullptr; node = node->next) count++;
  if (count < 2) return 1;
  auto *items = static_cast<list_sort_item *>(
      util_check_allocation(std::malloc(count * sizeof(list_sort_item))));
  if (items == nullptr) return 0;
  size_t i = 0;
  for (list->current = list->first; list->current != nullptr; list->current = list->current->next) {
    items[i].data = list->current->data;
    items[i].size = list->current->size;
    i++;
  }
  std::qsort(items, count, sizeof(list_sort_item), compare);
  i = 0;
  for (list->current = list->first; list->current != nullptr; list->current = list->current->next) {
    list->current->data = items[i].data;
    list->current->size = items[i].size;
    i++;
  }
  std::free(items);
  return 1;
}

int list_compare_strings(const void *item_a, const void *item_b) {
  const auto *a = static_cast<const list_sort_item *>(item_a);
  const auto *b = static_cast<const list_sort_item *>(item_b);
  size_t length_a = list_copy_length(a->data, a->size);
  size_t length_b = list_copy_length(b->data, b->size);
  int order = std::memcmp(a->data, b->data, length_a < length_b ? length_a : length_b);
  if (order != 0) return order;
  return length_a < length_b ? -1 : (length_a > length_b ? 1 : 0);
}
