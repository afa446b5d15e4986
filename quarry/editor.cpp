// The editor run through sh -c, the terminal lent to it.
#include "quarry/editor.h"

#include "finder/escape.h"
#include "ui/kit/kit.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr char DEFAULT_EDITOR[] = "vi";
constexpr char SHELL[] = "/bin/sh";
constexpr int NOT_FOUND_STATUS = 127;  // sh: the command cannot be found or run

const char *setting(const char *name) {
  const char *value = std::getenv(name);
  return value != nullptr && *value != '\0' ? value : nullptr;
}

}  // namespace

std::string quarry_editor_command() {
  if (const char *visual = setting("VISUAL")) return visual;
  if (const char *editor = setting("EDITOR")) return editor;
  return DEFAULT_EDITOR;
}

std::string quarry_edit(const std::string &path, int64_t line) {
  std::string command = quarry_editor_command();
  // The setting goes in unquoted so that sh splits off its own arguments, while "$@" expands to
  // the line and the file as whole words: "emacs -nw" gives emacs -nw "$@".
  std::string script = command + " \"$@\"";
  std::string at_line = std::to_string(line < 1 ? 1 : line);
  at_line.insert(0, 1, '+');
  std::string file = escape_operand_path(path);

  // As system() does: the keys that send signals reach the editor, not us.
  struct sigaction ignore = {}, old_int = {}, old_quit = {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGINT, &ignore, &old_int);
  sigaction(SIGQUIT, &ignore, &old_quit);

  // Before the fork, so that the terminal is already given back when the editor starts to draw.
  kit_suspend();
  pid_t child = fork();
  if (child == 0) {
    // An ignored signal stays ignored across exec: without these two resets the editor would
    // inherit SIG_IGN.
    signal(SIGINT, SIG_DFL);
    signal(SIGQUIT, SIG_DFL);
    // The second "sh" fills $0. Without it +LINE would land there and "$@" would hold the file
    // alone.
    execl(SHELL, "sh", "-c", script.c_str(), "sh", at_line.c_str(), file.c_str(),
          static_cast<char *>(nullptr));
    // Reached only when exec fails. _exit leaves the exit handlers and the stdio buffers copied
    // from the parent alone.
    _exit(NOT_FOUND_STATUS);
  }
  int status = 0;
  // Saved now, as the calls below may overwrite errno before the note is made.
  int fork_error = child < 0 ? errno : 0;
  if (child > 0) {
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
  }
  kit_resume();
  sigaction(SIGINT, &old_int, nullptr);
  sigaction(SIGQUIT, &old_quit, nullptr);

  std::string name = "The editor '" + command + "'";
  if (child < 0) return name + " could not be started: " + std::strerror(fork_error);
  if (WIFSIGNALED(status)) return name + " ended by signal " + std::to_string(WTERMSIG(status));
  if (!WIFEXITED(status)) return name + " failed";
  int code = WEXITSTATUS(status);
  if (code == 0) return "";
  if (code == NOT_FOUND_STATUS) return name + " cannot be run";
  return name + " ended with status " + std::to_string(code);
}
