// Noise-word table: loaded once, sorted once, searched for every candidate
// word.
#include "indexer/noise.h"

#include "indexer/journal.h"
#include "indexer/reports.h"
#include "indexer/text_format.h"
#include "format/word_cut.h"
#include "indexer/scanner.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// The noise-word table of the build.
struct noise_table {
  std::string words[NOISE_MAX_WORDS];  // the first COUNT words, kept whole, sorted
  int16_t count;                       // words loaded, 0..NOISE_MAX_WORDS
  bool load_pending;                   // set at program start; cleared by the first test
};

noise_table table = {{}, 0, true};

// Whether the load of the list noise_load_ahead read is journalled.
bool ahead_journalled = false;

// This thread has tested a word since noise_clear_asked.
thread_local bool asked = false;

int compare_nocase(const char *a, const char *b) { return word_cut_compare_nocase(a, b); }


// Reads the next white-space separated word of STREAM into WORD, as a "%s"
// conversion does, but of any length. Returns false at end of file.
bool read_word(FILE *stream, std::string &word) {
  int c;
  do {
    c = std::getc(stream);
  } while (c != EOF && is_white_byte(static_cast<char>(c)));
  if (c == EOF) return false;
  word.clear();
  while (c != EOF && !is_white_byte(static_cast<char>(c))) {
    word.push_back(static_cast<char>(c));
    c = std::getc(stream);
  }
  return true;
}

// Reads the first NOISE_MAX_WORDS words of FILE into the table, sorted;
// returns how many.
int16_t read_table(FILE *file) {
  int16_t count = 0;
  // the words are read as the texts are, so that "für" leaves out FUR
  bool utf8 = scanner_reads_utf8();
  while (count < NOISE_MAX_WORDS && read_word(file, table.words[count])) {
    if (utf8) table.words[count] = word_cut_utf8_text(table.words[count]);
    ++count;
  }
  std::sort(table.words, table.words + count, [](const std::string &a, const std::string &b) {
    return compare_nocase(a.c_str(), b.c_str()) < 0;
  });
  return count;
}

}  // namespace

int16_t is_rejected_word(const char *word) {
  return is_rejected_word_sized(word, static_cast<int>(std::strlen(word)));
}

int16_t is_rejected_word_sized(const char *word, int length) {
  asked = true;
  if (table.load_pending) {
    load_noise_words();
    table.load_pending = false;
  }
  if (word_cut_too_short(word, length)) return 1;
  return is_noise_word(word);
}

bool noise_load_ahead() {
  FILE *file = open_regular_stream(NOISE_FILE_NAME, "rb");
  if (file == nullptr) return false;
  int16_t count = read_table(file);
  ahead_journalled = false;
  std::fclose(file);
  table.count = count;
  table.load_pending = false;
  return true;
}

void noise_journal_load() {
  if (ahead_journalled) return;
  ahead_journalled = true;
  const void *shown =
      journal_note_worker_open(NOISE_FILE_NAME, "rb", "noise_file", NOISE_FILE_NAME);
  journal_note_worker_close(shown, "noise_file");
}

bool noise_asked() { return asked; }

void noise_clear_asked() { asked = false; }

int16_t load_noise_words() {
  FILE *file = fopenlog(NOISE_FILE_NAME, "rb", "noise_file", NOISE_FILE_NAME);
  if (file == nullptr) {
    fail_console(reports::NOISE_FILE, NOISE_FILE_NAME);
  }
  int16_t count = read_table(file);
  indx_fclose(file, "noise_file");
  table.count = count;
  return count;
}

int16_t is_noise_word(const char *word) {
  int low = 0, high = table.count - 1;
  while (low <= high) {
    int middle = low + (high - low) / 2;
    int order = compare_nocase(word, table.words[middle].c_str());
    if (order == 0) return 1;
    if (order < 0)
      high = middle - 1;
    else
      low = middle + 1;
  }
  return 0;
}

void noise_reset() {
  for (std::string &w : table.words) w.clear();
  table.count = 0;
  table.load_pending = true;
}
