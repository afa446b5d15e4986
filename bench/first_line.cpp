// Times a program's answer to each word of a list: from just before the
// fork to the first line on its standard output, and to its exit (a
// benchmark tool, not a test).
//
//   first_line WORDS PROGRAM [ARG...]
//
// For every line WORD of the file WORDS, runs PROGRAM ARG... WORD with its
// standard output on a pipe (read to its end), its standard error on
// /dev/null and no standard input, and prints one line: the milliseconds
// to the first line feed the program wrote (to its exit when it wrote
// none), then those to its exit. Statuses 0 and 1 (found, nothing found)
// are taken; any other ends this program with status 1.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

using clock_type = std::chrono::steady_clock;

double ms_between(clock_type::time_point a, clock_type::time_point b) {
  return std::chrono::duration<double, std::milli>(b - a).count();
}

// Runs ARGV once; false when it could not be run or ended otherwise than 0 or 1.
bool time_one(std::vector<char *> &argv, double &first_ms, double &whole_ms) {
  int out[2];
  if (pipe(out) != 0) return false;
  clock_type::time_point start = clock_type::now();
  pid_t child = fork();
  if (child < 0) return false;
  if (child == 0) {
    int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 2);
    dup2(out[1], 1);
    close(out[0]);
    close(out[1]);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  close(out[1]);
  bool line_seen = false;
  clock_type::time_point first = start;
  char buffer[65536];
  for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) != 0;) {
    if (n < 0) continue;  // EINTR
    if (!line_seen && std::memchr(buffer, '\n', static_cast<size_t>(n)) != nullptr) {
      first = clock_type::now();
      line_seen = true;
    }
  }
  close(out[0]);
  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
  }
  clock_type::time_point end = clock_type::now();
  whole_ms = ms_between(start, end);
  first_ms = line_seen ? ms_between(start, first) : whole_ms;
  return WIFEXITED(status) && (WEXITSTATUS(status) == 0 || WEXITSTATUS(status) == 1);
}

}  // namespace

int main(int argc, char **argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: first_line WORDS PROGRAM [ARG...]\n");
    return 2;
  }
  std::ifstream words(argv[1]);
  if (!words) {
    std::fprintf(stderr, "first_line: cannot read %s\n", argv[1]);
    return 2;
  }
  std::vector<char *> command(argv + 2, argv + argc);
  for (std::string word; std::getline(words, word);) {
    std::vector<char *> run = command;
    run.push_back(word.data());
    run.push_back(nullptr);
    double first_ms = 0, whole_ms = 0;
    if (!time_one(run, first_ms, whole_ms)) {
      std::fprintf(stderr, "first_line: %s failed on '%s'\n", argv[2], word.c_str());
      return 1;
    }
    std::printf("%.4f %.4f\n", first_ms, whole_ms);
  }
  return 0;
}
