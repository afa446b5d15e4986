// The utilities' allocation check and its out-of-memory hook.
#include "ui/util/util_memory.h"

#include <cstdio>
#include <cstdlib>

namespace {

void (*out_of_memory_hook)() = nullptr;

constexpr char NO_MEMORY_TEXT[] = "No More Memory Available\n";

}  // namespace

void util_set_out_of_memory_hook(void (*hook)()) { out_of_memory_hook = hook; }

void *util_check_allocation(void *pointer) {
  // A null result from a zero-byte malloc, which the C standard permits, also counts as running
  // out of memory here.
  if (pointer != nullptr) return pointer;
  if (out_of_memory_hook != nullptr) out_of_memory_hook();
  std::fputs(NO_MEMORY_TEXT, stderr);
  // Handlers registered with atexit and static destructors still run, with memory already short.
  std::exit(UTIL_EXIT_NO_MEMORY);
}
