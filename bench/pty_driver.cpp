// pty_driver: runs a full-screen program in an 80x25 pseudo-terminal, feeds
// it keys and times how long it takes until a known text shows and the
// screen goes quiet (not a test).
//
//   pty_driver [--term NAME] [--quiet-ms N] [--timeout-ms N] [--quit KEYS]
//              [--dump] --show TEXT [--keys KEYS --show TEXT]... -- PROGRAM ARGS...
//
// Step 0 starts PROGRAM (with TERM=NAME, default xterm, and LC_ALL=C.UTF-8)
// and waits until TEXT stands on the screen (libvterm's, pty_screen.h) and
// no output has come for the quiet time (default 150 ms); every further step
// writes its KEYS (escapes \e, \r, \n, \t, \\ and \xHH) and waits the same
// way for its TEXT. The time of a step runs from its start (the fork, or the
// write of the keys) to the read of the last byte of output before the quiet
// time. After the last step the driver writes the quit keys (default \e),
// waits for the program to end (killing it after the timeout) and prints one
// line: the time of every step in milliseconds, then the program's maximum
// resident set size in kilobytes (the ru_maxrss that GNU time prints as %M).
//
// Exit status 0, or 1 when a text did not show within the timeout (default
// 20 s; the screen goes to standard error) or the program could not be run.
#include "format/fd_io.h"
#include "pty_screen.h"

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using clock_type = std::chrono::steady_clock;

struct step {
  std::string keys;  // empty for the start
  std::string show;
};

struct options {
  std::string term = "xterm";
  int quiet_ms = 150;
  int timeout_ms = 20000;
  std::string quit = "\x1b";
  bool dump = false;
  std::vector<step> steps;
  std::vector<char *> program;
};

constexpr int READ_CHUNK = 65536;
constexpr int HEX_BASE = 16;
constexpr int EXIT_WAIT_SLICE_MS = 10;

[[noreturn]] void usage() {
  std::fprintf(stderr,
               "usage: pty_driver [--term NAME] [--quiet-ms N] [--timeout-ms N] [--quit KEYS] "
               "[--dump] --show TEXT [--keys KEYS --show TEXT]... -- PROGRAM ARGS...\n");
  std::exit(2);
}

std::string unescape(const char *s) {
  std::string out;
  for (; *s != '\0'; ++s) {
    if (*s != '\\' || s[1] == '\0') {
      out += *s;
      continue;
    }
    ++s;
    switch (*s) {
      case 'e': out += '\x1b'; break;
      case 'r': out += '\r'; break;
      case 'n': out += '\n'; break;
      case 't': out += '\t'; break;
      case 'x': {
        char digits[3] = {s[1], s[1] ? s[2] : '\0', '\0'};
        out += static_cast<char>(std::strtol(digits, nullptr, HEX_BASE));
        s += (s[1] && s[2]) ? 2 : (s[1] ? 1 : 0);
        break;
      }
      default: out += *s; break;
    }
  }
  return out;
}

options parse(int argc, char **argv) {
  options o;
  std::string pending_keys;
  bool have_keys = false;
  int i = 1;
  for (; i < argc; ++i) {
    std::string a = argv[i];
    auto value = [&]() -> const char * {
      if (i + 1 >= argc) usage();
      return argv[++i];
    };
    if (a == "--") {
      ++i;
      break;
    } else if (a == "--term") {
      o.term = value();
    } else if (a == "--quiet-ms") {
      o.quiet_ms = std::atoi(value());
    } else if (a == "--timeout-ms") {
      o.timeout_ms = std::atoi(value());
    } else if (a == "--quit") {
      o.quit = unescape(value());
    } else if (a == "--dump") {
      o.dump = true;
    } else if (a == "--keys") {
      pending_keys = unescape(value());
      have_keys = true;
    } else if (a == "--show") {
      if (o.steps.empty() == have_keys) usage();  // keys before every step but the first
      o.steps.push_back({pending_keys, value()});
      have_keys = false;
    } else {
      usage();
    }
  }
  if (o.steps.empty() || have_keys || i >= argc) usage();
  for (; i < argc; ++i) o.program.push_back(argv[i]);
  o.program.push_back(nullptr);
  return o;
}

double ms_between(clock_type::time_point a, clock_type::time_point b) {
  return std::chrono::duration<double, std::milli>(b - a).count();
}

// The running program and what it has drawn.
struct session {
  int master = -1;
  pid_t child = -1;
  pty_screen screen;
  clock_type::time_point last_output;
  bool ended = false;  // the master reported end or error (the program closed the terminal)
  std::vector<char> pending;  // output read and not yet on the screen

  // Reads what comes within TIMEOUT_MS, and all that follows it without a
  // pause, into the screen; false when nothing came. The screen takes the
  // bytes only once the program pauses, so that its work on them does not
  // put back the time of the reads that follow.
  bool pump(int timeout_ms) {
    pollfd p = {master, POLLIN, 0};
    int r = poll(&p, 1, timeout_ms);
    if (r <= 0) return false;
    size_t got = 0;
    do {
      if (got == pending.size()) pending.resize(got + READ_CHUNK);
      ssize_t n = read(master, pending.data() + got, pending.size() - got);
      if (n <= 0) {
        ended = true;
        break;
      }
      last_output = clock_type::now();
      got += static_cast<size_t>(n);
    } while (poll(&p, 1, 0) > 0);
    screen.feed(pending.data(), got);
    return got > 0;
  }
};

// Waits until TEXT shows and the output has been quiet for QUIET_MS; returns
// the time from START to the last output, or a negative value on timeout.
double wait_for(session &s, const std::string &text, clock_type::time_point start, const options &o) {
  auto deadline = start + std::chrono::milliseconds(o.timeout_ms);
  s.last_output = start;
  bool seen = false;
  for (;;) {
    auto now = clock_type::now();
    if (now > deadline || s.ended) return -1;
    if (seen) {
      double quiet = ms_between(s.last_output, now);
      if (quiet >= o.quiet_ms) return ms_between(start, s.last_output);
      s.pump(static_cast<int>(o.quiet_ms - quiet) + 1);
    } else {
      s.pump(static_cast<int>(ms_between(now, deadline)) + 1);
      seen = s.screen.shows(text);
    }
  }
}

}  // namespace

int main(int argc, char **argv) {
  options o = parse(argc, argv);
  session s;
  winsize size = {};
  size.ws_row = SCREEN_ROWS;
  size.ws_col = SCREEN_COLS;

  auto start = clock_type::now();
  s.child = forkpty(&s.master, nullptr, nullptr, &size);
  if (s.child < 0) {
    std::perror("pty_driver: forkpty");
    return 1;
  }
  if (s.child == 0) {
    setenv("TERM", o.term.c_str(), 1);
    setenv("LC_ALL", "C.UTF-8", 1);
    setenv("LESSHISTFILE", "-", 1);
    for (const char *name : {"LINES", "COLUMNS", "LESS", "LESSOPEN", "LESSCLOSE", "LESSKEY"})
      unsetenv(name);
    execvp(o.program[0], o.program.data());
    std::perror("pty_driver: exec");
    _exit(127);
  }

  std::vector<double> times;
  bool failed = false;
  for (size_t k = 0; k < o.steps.size() && !failed; ++k) {
    auto step_start = clock_type::now();
    if (k == 0) {
      step_start = start;
    } else {
      write_all(s.master, o.steps[k].keys.data(), o.steps[k].keys.size());
    }
    double t = wait_for(s, o.steps[k].show, step_start, o);
    if (t < 0) {
      std::fprintf(stderr, "pty_driver: step %zu: \"%s\" did not show; the screen:\n%s", k,
                   o.steps[k].show.c_str(), s.screen.dump().c_str());
      failed = true;
    }
    times.push_back(t);
  }
  if (o.dump) std::fputs(s.screen.dump().c_str(), stderr);

  // Quit and collect the program's resource use.
  write_all(s.master, o.quit.data(), o.quit.size());
  auto deadline = clock_type::now() + std::chrono::milliseconds(o.timeout_ms);
  int status = 0;
  rusage usage_record = {};
  for (;;) {
    pid_t r = wait4(s.child, &status, WNOHANG, &usage_record);
    if (r == s.child) break;
    if (clock_type::now() > deadline) {
      kill(s.child, SIGKILL);
      wait4(s.child, &status, 0, &usage_record);
      break;
    }
    s.pump(EXIT_WAIT_SLICE_MS);  // keep draining, so the program never blocks on output
  }
  close(s.master);
  if (failed) return 1;
  for (double t : times) std::printf("%.2f ", t);
  std::printf("%ld\n", usage_record.ru_maxrss);
  return 0;
}
