// Journal and error log. Each entry opens its log, writes, and closes it, so
// an entry is complete on disk before the builder goes on.
#include "indexer/journal.h"

#include <termios.h>
#include <unistd.h>

#include <cstdlib>

namespace {

struct journal_state {
  int16_t open_files;     // fopenlog successes minus indx_fclose calls
  bool journal_fresh;     // next journal open empties it ("wb")
  bool error_log_fresh;   // next error-log open empties it ("wb")
};

journal_state state = {0, true, true};

const char *or_blank(const char *text) { return (text == nullptr || *text == '\0') ? " " : text; }

}  // namespace

FILE *fopenlog(const char *path, const char *mode, const char *role, const char *label) {
  FILE *stream = std::fopen(path, mode);
  if (stream == nullptr) return nullptr;
  ++state.open_files;
  FILE *journal = std::fopen(JOURNAL_NAME, state.journal_fresh ? "wb" : "ab");
  state.journal_fresh = false;
  if (journal == nullptr) {
    std::printf("\n ERROR fopenlog file not open");
    console_wait_key();
    return stream;
  }
  std::fprintf(journal, "\r\nOPENING %p  %s  %s  %s  %s   files open=%d",
               static_cast<void *>(stream), path, mode, role, label, state.open_files);
  std::fclose(journal);
  return stream;
}

int indx_fclose(FILE *stream, const char *label) {
  --state.open_files;
  FILE *journal = std::fopen(JOURNAL_NAME, "ab");
  if (journal != nullptr) {
    std::fprintf(journal, "\r\n          CLOSING  %p %s  files open =%d",
                 static_cast<void *>(stream), label, state.open_files);
    std::fclose(journal);
  }
  return std::fclose(stream);
}

void report_error(int16_t code, const char *message, const char *second, const char *third,
                  int16_t number) {
  FILE *log = std::fopen(ERROR_LOG_NAME, state.error_log_fresh ? "wb" : "ab");
  state.error_log_fresh = false;
  const char *m = or_blank(message), *s = or_blank(second), *t = or_blank(third);
  std::printf("\n%s %s %s", m, s, t);
  if (log != nullptr) {
    std::fprintf(log, "\n%d  %s  %s  %s %d", code, m, s, t, number);
    std::fclose(log);
  }
}

int16_t journal_open_count() { return state.open_files; }

void journal_reset() { state = {0, true, true}; }

void indexer_fail() {
  std::fflush(stdout);
  std::exit(1);
}

void console_wait_key() {
  std::fflush(stdout);
  unsigned char byte;
  if (isatty(STDIN_FILENO)) {
    termios saved;
    if (tcgetattr(STDIN_FILENO, &saved) == 0) {
      termios raw = saved;
      raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
      raw.c_cc[VMIN] = 1;
      raw.c_cc[VTIME] = 0;
      tcsetattr(STDIN_FILENO, TCSANOW, &raw);
      (void)!read(STDIN_FILENO, &byte, 1);
      tcsetattr(STDIN_FILENO, TCSANOW, &saved);
      return;
    }
  }
  (void)!read(STDIN_FILENO, &byte, 1);
}
