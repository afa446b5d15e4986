// The utilities' allocation check: every heap block the list container and
// the string utilities take passes through util_check_allocation.
//
// The utilities know nothing of the screen: what happens when memory runs
// out is the program's choice, handed in as a hook (the browser shows its
// "No More Memory Available" box and ends with status 99). Without a hook,
// or when the hook returns, the text "No More Memory Available" and a line
// end go to standard error and the program ends with status 99.
//
// State kept here: the hook (file-scope, none at program start).
#pragma once

constexpr int UTIL_EXIT_NO_MEMORY = 99;

// HOOK (nullptr: none) runs when an allocation of the utilities has yielded
// nothing; it is not expected to return.
void util_set_out_of_memory_hook(void (*hook)());

// Returns POINTER when it is not null; a null POINTER runs the hook and,
// should it return, ends the program as described above.
void *util_check_allocation(void *pointer);
