// The builds of a set's members.
#include "set/update/member_build.h"

#include "set/layout.h"

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>

namespace fs = std::filesystem;

namespace {

// The console line of a build that numbers too many documents (the
// indexer's report, as it stands in member.out).
constexpr char TOO_MANY_DOCUMENTS_LINE[] = "documents: the index cannot number them";

// Closing before the test matters: the stream buffers, so a full disk may only show when close()
// writes out the rest.
bool write_file(const std::string &path, const std::string &bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  return !out.fail();
}

}  // namespace

std::string shell_quoted(const std::string &text) {
  // Empty text is not plain, so it comes out as '' and still stands as one word of the command.
  bool plain = !text.empty();
  for (char c : text)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || std::string("/._-+=:,@").find(c) != std::string::npos))
      plain = false;
  if (plain) return text;
  std::string quoted = "'";
  // Inside single quotes the shell gives no character a meaning but the quote itself, so each '
  // closes the quoting, adds an escaped quote and opens it again: it's becomes 'it'\''s'.
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

bool prepare_member_folder(const std::string &folder, const std::vector<std::string> &member_paths,
                           const std::string &noise, std::string &problem) {
  std::error_code error;
  fs::remove_all(folder, error);
  // This also fails when remove_all could not clear the old folder, since create_directory returns
  // false for one that exists. A member is thus never prepared on top of old files. The parent
  // folder must already be there.
  if (!fs::create_directory(folder, error)) {
    problem = folder + ": cannot be made: " + error.message();
    return false;
  }
  if (symlink(SET_MEMBER_TOP_TARGET, (folder + "/" + SET_MEMBER_TOP_LINK).c_str()) != 0) {
    problem = folder + "/" + SET_MEMBER_TOP_LINK + ": cannot be made";
    return false;
  }
  std::string list;
  for (const std::string &path : member_paths) list += path + "\n";
  if (!write_file(folder + "/" + SET_NOISE_FILE, noise) ||
      !write_file(folder + "/" + SET_MEMBER_LIST, list)) {
    problem = folder + ": its list or noise words cannot be written (is the disk full?)";
    return false;
  }
  return true;
}

std::vector<std::string> member_build_arguments(const set_update_options &options, int jobs) {
  std::vector<std::string> arguments = {options.program, "-q", "-j", std::to_string(jobs)};
  if (options.bytes) arguments.push_back("--bytes");
  arguments.insert(arguments.end(), {"--", SET_MEMBER_LIST, options.marker, SET_MEMBER_INDEX});
  return arguments;
}

std::string member_build_command(const set_update_options &options, const std::string &folder,
                                 int jobs) {
  // Appended piece by piece (GCC 12's release build takes a chain of +
  // for overlapping copies).
  std::string command = "cd ";
  command += shell_quoted(folder);
  command += " &&";
  // Every argument is quoted on its own; the redirection is added unquoted after the loop, so that
  // the shell acts on it.
  for (const std::string &argument : member_build_arguments(options, jobs)) {
    command += ' ';
    command += shell_quoted(argument);
  }
  command += " > ";
  command += SET_MEMBER_CONSOLE;
  command += " 2>&1";
  return command;
}

std::vector<int> run_member_builds(const set_update_options &options,
                                   const std::vector<std::string> &folders, int concurrent,
                                   int jobs, const std::function<void(size_t)> &done) {
  // A build keeps -1 unless it is waited for and exited by itself, which covers a failed fork and
  // a death by signal.
  std::vector<int> status(folders.size(), -1);
  std::vector<std::string> arguments = member_build_arguments(options, jobs);
  std::vector<char *> argv;
  // These point into the strings of arguments, which must not change or go away while builds are
  // still being started.
  for (std::string &argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  pid_t parent = getpid();
  std::map<pid_t, size_t> running;
  size_t next = 0, finished = 0;
  std::fflush(stdout);
  std::fflush(stderr);
  while (finished < folders.size()) {
    // CONCURRENT must be at least 1, or no build would ever start and the outer loop would not
    // end.
    while (next < folders.size() && static_cast<int>(running.size()) < concurrent) {
      size_t index = next++;
      pid_t child = fork();
      if (child == 0) {
        // The build dies with the update: a killed update leaves no build
        // writing into a folder the next one removes.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        // The death signal is not sent for a parent that died before prctl ran. A changed parent
        // id shows that case, and the child ends itself.
        if (getppid() != parent) _exit(127);
        std::signal(SIGPIPE, SIG_DFL);
        if (chdir(folders[index].c_str()) != 0) _exit(127);
        // The name is relative, so this has to come after the chdir into the member's folder.
        int console = open(SET_MEMBER_CONSOLE, O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (console < 0) _exit(127);
        dup2(console, STDOUT_FILENO);
        dup2(console, STDERR_FILENO);
        close(console);
        int none = open("/dev/null", O_RDONLY);
        if (none >= 0) dup2(none, STDIN_FILENO);
        execv(argv[0], argv.data());
        // Reached only when execv fails. _exit skips the exit handlers and stream buffers copied
        // from the parent.
        _exit(127);
      }
      if (child < 0) {
        ++finished;
        done(finished);
        continue;
      }
      running[child] = index;
    }
    // Nothing runs when the last forks failed; waitpid would have no child to wait for, and the
    // loop condition decides.
    if (running.empty()) continue;
    int wstatus = 0;
    pid_t ended = waitpid(-1, &wstatus, 0);
    if (ended < 0) {
      if (errno == EINTR) continue;
      break;
    }
    auto found = running.find(ended);
    // waitpid(-1) reaps whichever child ends, so one not started here is passed over without being
    // counted.
    if (found == running.end()) continue;
    status[found->second] = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
    running.erase(found);
    ++finished;
    done(finished);
  }
  return status;
}

bool member_build_had_too_many_documents(const std::string &folder) {
  std::ifstream in(folder + "/" + SET_MEMBER_CONSOLE, std::ios::binary);
  std::string line;
  while (std::getline(in, line))
    if (line.find(TOO_MANY_DOCUMENTS_LINE) != std::string::npos) return true;
  return false;
}
