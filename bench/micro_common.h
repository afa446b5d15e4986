// Inputs and the scratch folder shared by the microbenchmarks of the index
// builder's modules (not tests).
//
// Files: the process works in a folder of its own under /tmp, made on first
// use and removed at exit; it holds an empty "noise.wds" and whatever the
// modules under measure write there (journal, error log, runs, indexes).
// State: the builder's g_build is set up once: a read buffer, the marker
// "XXXXXXX" and document number 1.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// Enters the scratch folder and sets up the build state; later calls do
// nothing. Every benchmark calls it first.
void micro_enter_scratch();

// About MICRO_TEXT_BYTES of real English text: the licence texts of
// /usr/share/common-licenses one after another, repeated (a generated text
// when none is found). The same on every call.
constexpr size_t MICRO_TEXT_BYTES = 1 << 20;
const std::string &micro_text();

// The first COUNT word lines ("%s %08lx" of word and posting, no line end)
// that the builder's scanner yields over micro_text() taken again and again,
// in text order.
std::vector<std::string> micro_word_lines(size_t count);

// Writes BYTES to the file NAME in the scratch folder (ends the process on
// failure).
void micro_write_file(const std::string &name, const std::string &bytes);
