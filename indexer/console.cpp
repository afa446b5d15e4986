// Console levels and the progress line.
#include "indexer/console.h"
#include "indexer/reports.h"

#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

constexpr double DRAW_INTERVAL = 0.2;     // seconds between two drawings at most
constexpr double RATE_WARM_UP = 0.1;      // seconds before a rate means anything
constexpr double BYTES_PER_MB = 1e6;
constexpr int LINE_ROOM = 160;
constexpr int NARROWEST = 20;             // columns below which the line is not cut

struct console_state {
  console_level level = console_level::full;
  bool progress = false;            // the line is shown
  bool drawn = false;               // drawn at least once
  bool output_terminal = false;     // standard output is a terminal
  bool exit_hook = false;
  std::FILE *stream = nullptr;      // standard error, or a test's stream
  progress_totals totals{};
  double started = 0;
  double last_draw = 0;
};

console_state state;

double now() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// Columns of the terminal behind the stream, 0 when unknown.
int stream_columns() {
  winsize size;
  if (ioctl(fileno(state.stream), TIOCGWINSZ, &size) == 0) return size.ws_col;
  return 0;
}

void draw(bool force) {
  if (!state.progress) return;
  double t = now();
  if (!force && state.drawn && t - state.last_draw < DRAW_INTERVAL) return;
  state.last_draw = t;
  state.totals.elapsed = t - state.started;
  char line[LINE_ROOM];
  progress_text(state.totals, line, sizeof line);
  int columns = stream_columns();
  // A line as wide as the terminal would wrap and no longer be rewritten in place.
  if (columns >= NARROWEST && static_cast<int>(std::strlen(line)) >= columns)
    line[columns - 1] = '\0';
  // What standard output holds goes first, so that the two keep their order.
  std::fflush(stdout);
  // Standard output on the same screen left its cursor after its last line:
  // the progress line takes one of its own below it.
  const char *lead = !state.drawn && state.output_terminal && state.level != console_level::errors
                         ? "\n\r"
                         : "\r";
  std::fprintf(state.stream, "%s%s\033[K", lead, line);
  std::fflush(state.stream);
  state.drawn = true;
}

// At exit: the line ends with a line feed unless standard output's next
// line (the document count, an error) comes below it on the same screen.
void end_line() {
  if (!state.progress || !state.drawn) return;
  if (state.output_terminal && state.level != console_level::errors) return;
  std::fputc('\n', state.stream);
  std::fflush(state.stream);
}

void format_time(double seconds, char *buffer, std::size_t size) {
  long s = static_cast<long>(seconds + 0.5);
  if (s >= 3600)
    std::snprintf(buffer, size, "%ld:%02ld:%02ld", s / 3600, s / 60 % 60, s % 60);
  else
    std::snprintf(buffer, size, "%ld:%02ld", s / 60, s % 60);
}

}  // namespace

void console_set_level(console_level level) { state.level = level; }
console_level console_get_level() { return state.level; }

bool console_shows_summary() { return state.level != console_level::errors; }
bool console_shows_steps() { return state.level == console_level::full; }

bool console_shows_report(int16_t number) {
  if (number == FATAL_NUMBER) return true;
  if (number == COUNT_NUMBER) return console_shows_summary();
  return console_shows_steps();
}

const char *progress_text(const progress_totals &totals, char *buffer, std::size_t size) {
  double mb = static_cast<double>(totals.bytes_read) / BYTES_PER_MB;
  double all_mb = static_cast<double>(totals.bytes) / BYTES_PER_MB;
  if (totals.pass > 0) {
    std::snprintf(buffer, size, "files %d/%d  %.1f MB  merge pass %d of %d, group %d of %d",
                  totals.files_done, totals.files, mb, totals.pass, totals.passes, totals.group,
                  totals.groups);
    return buffer;
  }
  char rate[32] = "-- MB/s", left[32] = "--:--";
  if (totals.elapsed >= RATE_WARM_UP && totals.bytes_read > 0) {
    double per_second = static_cast<double>(totals.bytes_read) / totals.elapsed;
    std::snprintf(rate, sizeof rate, "%.1f MB/s", per_second / BYTES_PER_MB);
    int64_t rest = totals.bytes > totals.bytes_read ? totals.bytes - totals.bytes_read : 0;
    format_time(static_cast<double>(rest) / per_second, left, sizeof left);
  }
  std::snprintf(buffer, size, "files %d/%d  %.1f of %.1f MB  %s  %s left", totals.files_done,
                totals.files, mb, all_mb, rate, left);
  return buffer;
}

bool progress_enable() {
  if (state.stream == nullptr) {
    if (isatty(STDERR_FILENO) != 1) return false;
    state.stream = stderr;
    state.output_terminal = isatty(STDOUT_FILENO) == 1;
  }
  state.progress = true;
  state.started = now();
  if (state.output_terminal && state.level == console_level::full)
    state.level = console_level::summary;
  if (!state.exit_hook && state.stream == stderr) {
    std::atexit(end_line);
    state.exit_hook = true;
  }
  return true;
}

bool progress_shown() { return state.progress; }

void progress_count_file(std::FILE *stream) {
  if (!state.progress) return;
  ++state.totals.files;
  struct stat info;
  if (fstat(fileno(stream), &info) == 0 && S_ISREG(info.st_mode)) state.totals.bytes += info.st_size;
}

void progress_count_bytes(int64_t bytes) {
  if (!state.progress) return;
  ++state.totals.files;
  state.totals.bytes += bytes;
}

void progress_file_done() {
  if (!state.progress) return;
  ++state.totals.files_done;
  draw(state.totals.files_done == state.totals.files);
}

void progress_read(int bytes) {
  if (!state.progress) return;
  state.totals.bytes_read += bytes;
  draw(false);
}

void progress_merge_pass(int pass, int passes, int32_t groups) {
  if (!state.progress) return;
  state.totals.pass = pass;
  state.totals.passes = passes;
  state.totals.group = 0;
  state.totals.groups = groups;
}

void progress_merge_group(int group) {
  if (!state.progress) return;
  state.totals.group = group;
  draw(group == 1);
}

void progress_finish() { draw(true); }

void progress_set_stream(std::FILE *stream, bool output_is_terminal) {
  state.stream = stream;
  state.output_terminal = output_is_terminal;
}

void console_reset() { state = console_state{}; }
