// Tagged memory: a checking layer over the general heap.
//
// Every block handed out carries a `tagmem_header` in front of it: a guard
// tag, the size asked for and the source file and line of the allocating
// call. Live blocks are chained newest first and their sizes summed. Freeing
// or reallocating a block checks it first; a block that is not live (freed
// already, never handed out here) or whose tag was overwritten stops the
// program with "Memory tag error - %p - %s(%d)\n" and a dump of every live
// block on standard error, exit status 1.
//
// State kept here (one static struct in tagmem.cpp): the chain head
// `newest_block`, the 32-bit `live_bytes`, a set of the live headers' addresses
// (so a stale pointer is recognised without reading memory the heap has
// taken back), the error hook and the test hook that fails a heap request.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

constexpr uint16_t TAGMEM_TAG_LIVE = 0xA55A;   // 42330: the block is live
constexpr uint16_t TAGMEM_TAG_FREED = 0x5AA5;  // 23205: the block was freed

// The header at the start of every allocation.
struct tagmem_header {
  uint16_t tag;          // TAGMEM_TAG_LIVE while live, TAGMEM_TAG_FREED once freed
  uint16_t size;         // bytes the caller asked for, header not included
  tagmem_header *older;  // live block allocated before this one; null for the oldest
  tagmem_header *newer;  // live block allocated after this one; null for the newest
  const char *file;      // caller's source-file name (a constant text)
  int16_t line;          // caller's source line
};

// Bytes between the start of an allocation and the block handed out: the
// header rounded up so that blocks are aligned for any type.
constexpr size_t TAGMEM_HEADER_SIZE =
    (sizeof(tagmem_header) + alignof(std::max_align_t) - 1) / alignof(std::max_align_t) *
    alignof(std::max_align_t);

// Allocates SIZE bytes (0 gives a valid block with no usable bytes), tagged
// with FILE and LINE and linked as the newest block. Returns the block, aligned
// for any type, or nullptr (no message) when the heap yields nothing.
void *tagmem_alloc(uint16_t size, const char *file, int16_t line);

// Frees BLOCK. FILE and LINE name this call. A BLOCK that is not a live block
// of this allocator (a second free, nullptr, a foreign pointer) or whose tag
// is damaged ends in tagmem_tag_error with FILE and LINE: exit status 1.
void tagmem_free(void *block, const char *file, int16_t line);

// Resizes BLOCK to NEW_SIZE bytes, keeping the contents up to the smaller
// size; the result is the newest block, tagged with FILE and LINE. BLOCK is
// checked as tagmem_free does. When the heap yields nothing the result is
// nullptr and BLOCK stays allocated but is no longer live: passing it here or
// to tagmem_free again is a tag error.
void *tagmem_realloc(void *block, uint16_t new_size, const char *file, int16_t line);

// A tagged copy of TEXT with its NUL, or nullptr when the heap yields nothing
// or the copy would not fit a 16-bit size.
char *tagmem_strdup(const char *text, const char *file, int16_t line);

// Sum of the sizes of all live blocks.
uint32_t tagmem_live_bytes();
// The most recently allocated live block's header, nullptr when none.
tagmem_header *tagmem_newest_block();
// The header in front of BLOCK (address arithmetic only; nothing is read).
tagmem_header *tagmem_header_of(void *block);

// Writes the live blocks to OUT, newest first:
//   "Index   Size  File(Line) - total size %lu\n"
//   "%-5d %6u" "  %s(%d)" [" INVALID" when the tag is damaged] "\n"  per block
void tagmem_dump(FILE *out);

// Reports a bad HEADER found by the call at FILE, LINE: runs the error hook,
// prints "Memory tag error - %p - %s(%d)\n" (the header's address) and the
// dump to standard error, and exits with status 1.
[[noreturn]] void tagmem_tag_error(tagmem_header *header, const char *file, int16_t line);

// HOOK (nullptr: none) runs first thing in tagmem_tag_error, before anything
// is printed, so the program can leave full-screen mode.
void tagmem_set_error_hook(void (*hook)());

// ---- for tests ------------------------------------------------------------
// The COUNT-th heap request for a block from now on (1: the next one) yields
// nothing, as if the heap were exhausted; 0 turns this off.
void tagmem_fail_request(int count);
// Returns every live block to the heap and starts afresh: empty chain,
// live_bytes 0, no hooks.
void tagmem_reset();
