// Tagged memory: headers, the chain of live blocks, the live set, the dump
// and the tag error.
//
// The live set is an open-addressing hash table of the live headers'
// addresses (linear probing, kept at most half full, deletion by shifting the
// following run back). tagmem_free and tagmem_realloc look a pointer up there
// before they touch its header, so a block freed twice is reported without
// reading memory the heap has taken back. Lookups, insertions and removals
// take constant time on average; the table doubles when it fills.
#include "ui/util/tagmem.h"

#include <cstdlib>
#include <cstring>

namespace {

constexpr size_t LIVE_SET_MIN_SLOTS = 64;  // slots of the first table (a power of two)

// Process-wide allocator state. The chain and the total start empty; the
// live set is allocated with the first block.
struct tagmem_state_t {
  uint32_t live_bytes = 0;                // sum of `size` over the live blocks
  tagmem_header *newest_block = nullptr;  // chain head; older links run from here
  uintptr_t *live_slots = nullptr;        // live set: header addresses, 0 = empty slot
  size_t live_slot_count = 0;             // slots in live_slots (a power of two or 0)
  size_t live_count = 0;                  // addresses held in the live set
  void (*error_hook)() = nullptr;         // runs before a tag error prints
  int fail_countdown = 0;                 // test hook: the request that reaches 0 fails
};
tagmem_state_t tagmem_state;

// ---- the live set -------------------------------------------------------------

size_t live_slot_of(uintptr_t key, size_t slot_count) {
  // Fibonacci hashing of the address without its always-zero low bits.
  uint64_t h = static_cast<uint64_t>(key >> 4) * UINT64_C(0x9E3779B97F4A7C15);
  return static_cast<size_t>(h >> 32) & (slot_count - 1);
}

// Puts KEY into the table SLOTS of SLOT_COUNT slots, which has a free slot.
void live_slots_put(uintptr_t *slots, size_t slot_count, uintptr_t key) {
  size_t i = live_slot_of(key, slot_count);
  while (slots[i] != 0) i = (i + 1) & (slot_count - 1);
  slots[i] = key;
}

// Makes room for one more address. Returns false when the heap yields
// nothing for a bigger table (the set is left as it was).
bool live_set_reserve() {
  tagmem_state_t &s = tagmem_state;
  if ((s.live_count + 1) * 2 <= s.live_slot_count) return true;
  size_t new_count = s.live_slot_count == 0 ? LIVE_SET_MIN_SLOTS : s.live_slot_count * 2;
  auto *slots = static_cast<uintptr_t *>(std::calloc(new_count, sizeof(uintptr_t)));
  if (slots == nullptr) return false;
  for (size_t i = 0; i < s.live_slot_count; i++) {
    if (s.live_slots[i] != 0) live_slots_put(slots, new_count, s.live_slots[i]);
  }
  std::free(s.live_slots);
  s.live_slots = slots;
  s.live_slot_count = new_count;
  return true;
}

// REQUIRES: live_set_reserve() succeeded since the last insertion.
void live_set_insert(const tagmem_header *header) {
  live_slots_put(tagmem_state.live_slots, tagmem_state.live_slot_count,
                 reinterpret_cast<uintptr_t>(header));
  tagmem_state.live_count++;
}

// Index of HEADER's slot, or -1 when it is not live.
long live_set_find(const tagmem_header *header) {
  const tagmem_state_t &s = tagmem_state;
  uintptr_t key = reinterpret_cast<uintptr_t>(header);
  if (s.live_slot_count == 0 || key == 0) return -1;
  for (size_t i = live_slot_of(key, s.live_slot_count); s.live_slots[i] != 0;
       i = (i + 1) & (s.live_slot_count - 1)) {
    if (s.live_slots[i] == key) return static_cast<long>(i);
  }
  return -1;
}

// Removes the address in SLOT, shifting back the run that follows it so that
// every remaining address stays reachable from its home slot.
void live_set_erase(size_t slot) {
  tagmem_state_t &s = tagmem_state;
  size_t mask = s.live_slot_count - 1;
  size_t hole = slot;
  for (size_t i = (slot + 1) & mask; s.live_slots[i] != 0; i = (i + 1) & mask) {
    size_t home = live_slot_of(s.live_slots[i], s.live_slot_count);
    // The entry at I may fill the hole unless its home lies cyclically in (hole, i].
    bool home_after_hole = ((i - home) & mask) < ((i - hole) & mask);
    if (!home_after_hole) {
      s.live_slots[hole] = s.live_slots[i];
      hole = i;
    }
  }
  s.live_slots[hole] = 0;
  s.live_count--;
}

// ---- the chain ----------------------------------------------------------------

void chain_link_newest(tagmem_header *h) {
  h->older = tagmem_state.newest_block;
  h->newer = nullptr;
  if (tagmem_state.newest_block != nullptr) tagmem_state.newest_block->newer = h;
  tagmem_state.newest_block = h;
}

void chain_unlink(tagmem_header *h) {
  if (h->older != nullptr) h->older->newer = h->newer;
  if (h->newer != nullptr) {
    h->newer->older = h->older;
  } else {
    tagmem_state.newest_block = h->older;
  }
}

// True when the test hook says this heap request is to fail.
bool heap_request_fails() {
  if (tagmem_state.fail_countdown <= 0) return false;
  return --tagmem_state.fail_countdown == 0;
}

void *block_of(tagmem_header *h) { return reinterpret_cast<char *>(h) + TAGMEM_HEADER_SIZE; }

// Checks BLOCK before a free or a reallocation: it must be live and its tag
// intact, else the tag error (which does not return). Gives the live-set slot.
size_t check_block(void *block, const char *file, int16_t line) {
  tagmem_header *h = tagmem_header_of(block);
  long slot = live_set_find(h);
  if (slot < 0) tagmem_tag_error(h, file, line);
  if (h->tag != TAGMEM_TAG_LIVE) tagmem_tag_error(h, file, line);
  return static_cast<size_t>(slot);
}

// Takes live header H out: freed tag, total, chain and live set (at SLOT).
void retire(tagmem_header *h, size_t slot) {
  h->tag = TAGMEM_TAG_FREED;
  tagmem_state.live_bytes -= h->size;
  chain_unlink(h);
  live_set_erase(slot);
}

// Makes H, of SIZE bytes, live for FILE, LINE. REQUIRES: room in the live set.
void *enlist(tagmem_header *h, uint16_t size, const char *file, int16_t line) {
  h->tag = TAGMEM_TAG_LIVE;
  h->size = size;
  tagmem_state.live_bytes += size;
  h->file = file;
  h->line = line;
  chain_link_newest(h);
  live_set_insert(h);
  return block_of(h);
}

}  // namespace

tagmem_header *tagmem_header_of(void *block) {
  // Integer arithmetic: the pointer may be anything a caller passed in.
  return reinterpret_cast<tagmem_header *>(reinterpret_cast<uintptr_t>(block) -
                                           TAGMEM_HEADER_SIZE);
}

void *tagmem_alloc(uint16_t size, const char *file, int16_t line) {
  if (!live_set_reserve()) return nullptr;
  if (heap_request_fails()) return nullptr;
  auto *h = static_cast<tagmem_header *>(std::malloc(TAGMEM_HEADER_SIZE + size));
  if (h == nullptr) return nullptr;
  return enlist(h, size, file, line);
}

void tagmem_free(void *block, const char *file, int16_t line) {
  size_t slot = check_block(block, file, line);
  tagmem_header *h = tagmem_header_of(block);
  retire(h, slot);
  std::free(h);
}

void *tagmem_realloc(void *block, uint16_t new_size, const char *file, int16_t line) {
  size_t slot = check_block(block, file, line);
  tagmem_header *h = tagmem_header_of(block);
  retire(h, slot);
  // The set just lost an address, so the one put back below always has room.
  if (heap_request_fails()) return nullptr;
  auto *moved = static_cast<tagmem_header *>(std::realloc(h, TAGMEM_HEADER_SIZE + new_size));
  if (moved == nullptr) return nullptr;
  return enlist(moved, new_size, file, line);
}

char *tagmem_strdup(const char *text, const char *file, int16_t line) {
  size_t bytes = std::strlen(text) + 1;
  if (bytes > UINT16_MAX) return nullptr;
  auto *copy = static_cast<char *>(tagmem_alloc(static_cast<uint16_t>(bytes), file, line));
  if (copy != nullptr) std::memcpy(copy, text, bytes);
  return copy;
}

uint32_t tagmem_live_bytes() { return tagmem_state.live_bytes; }

tagmem_header *tagmem_newest_block() { return tagmem_state.newest_block; }

void tagmem_dump(FILE *out) {
  std::fprintf(out, "Index   Size  File(Line) - total size %lu\n",
               static_cast<unsigned long>(tagmem_state.live_bytes));
  int number = 0;
  for (const tagmem_header *h = tagmem_state.newest_block; h != nullptr; h = h->older) {
    std::fprintf(out, "%-5d %6u", number++, static_cast<unsigned>(h->size));
    std::fprintf(out, "  %s(%d)", h->file, static_cast<int>(h->line));
    if (h->tag != TAGMEM_TAG_LIVE) std::fputs(" INVALID", out);
    std::fputc('\n', out);
  }
}

void tagmem_tag_error(tagmem_header *header, const char *file, int16_t line) {
  if (tagmem_state.error_hook != nullptr) tagmem_state.error_hook();
  std::fprintf(stderr, "Memory tag error - %p - %s(%d)\n", static_cast<void *>(header), file,
               static_cast<int>(line));
  tagmem_dump(stderr);
  std::fflush(stderr);
  std::exit(1);
}

void tagmem_set_error_hook(void (*hook)()) { tagmem_state.error_hook = hook; }

void tagmem_fail_request(int count) { tagmem_state.fail_countdown = count; }

void tagmem_reset() {
  tagmem_header *h = tagmem_state.newest_block;
  while (h != nullptr) {
    tagmem_header *older = h->older;
    std::free(h);
    h = older;
  }
  std::free(tagmem_state.live_slots);
  tagmem_state = tagmem_state_t{};
}
