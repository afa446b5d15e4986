// Temporary folder, quiet streams, input splitting and files for the fuzz
// targets.
#include "fuzz/fuzz_support.h"

#include <dirent.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// The folder made by fuzz_enter_temp_dir; empty until then.
struct {
  std::string path;
} g_fuzz_dir;

int remove_entry(const char *path, const struct stat *, int, struct FTW *) {
  // The result is ignored and the walk goes on, since a nonzero return would make nftw stop; one
  // entry that cannot be deleted does not keep the rest.
  std::remove(path);
  return 0;
}

void remove_tree(const char *path) {
  // FTW_DEPTH visits a folder after its contents, so it is empty when its turn comes; FTW_PHYS
  // reports a symbolic link itself, so nothing behind it is deleted.
  nftw(path, remove_entry, 16, FTW_DEPTH | FTW_PHYS);
}

void remove_temp_dir() {
  if (g_fuzz_dir.path.empty()) return;
  if (chdir("/") == 0) remove_tree(g_fuzz_dir.path.c_str());
}

[[noreturn]] void fuzz_die(const char *what) {
  std::fprintf(stderr, "fuzz support: %s\n", what);
  std::abort();
}

}  // namespace

void fuzz_enter_temp_dir(const char *name) {
  const char *tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") +
                        "/quarry-fuzz-" + name + "-XXXXXX";
  std::string made = pattern;
  // mkdtemp overwrites the six X's in place, so from here on made holds the folder's real name.
  if (mkdtemp(made.data()) == nullptr) fuzz_die("cannot make a temporary folder");
  if (chdir(made.c_str()) != 0) fuzz_die("cannot enter the temporary folder");
  g_fuzz_dir.path = made;
  // Exit handlers run on a normal exit only; after an abort, as from fuzz_check, the folder and
  // its files stay.
  std::atexit(remove_temp_dir);
}

void fuzz_quiet() {
  if (std::getenv("QUARRY_FUZZ_VERBOSE") != nullptr) return;
  if (std::freopen("/dev/null", "w", stdout) == nullptr) fuzz_die("cannot silence stdout");
  if (std::freopen("/dev/null", "r", stdin) == nullptr) fuzz_die("cannot silence stdin");
}

void fuzz_clear_dir(const std::vector<std::string> &keep) {
  DIR *dir = opendir(".");
  if (dir == nullptr) fuzz_die("cannot list the working folder");
  // Names are gathered first and removed after closedir, so the listing is not changed while
  // readdir walks it.
  std::vector<std::string> doomed;
  while (struct dirent *entry = readdir(dir)) {
    std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    bool kept = false;
    for (const std::string &k : keep) kept = kept || k == name;
    if (!kept) doomed.push_back(name);
  }
  closedir(dir);
  for (const std::string &name : doomed) remove_tree(name.c_str());
}

void fuzz_write_file(const char *name, const void *data, size_t size) {
  FILE *out = std::fopen(name, "wb");
  if (out == nullptr) fuzz_die("cannot create a file");
  bool written = std::fwrite(data, 1, size, out) == size;
  // fclose stands first so that the stream is closed even after a short write; it also reports
  // errors that show up only when buffered bytes are flushed.
  if (std::fclose(out) != 0 || !written) fuzz_die("cannot write a file");
}

std::string fuzz_read_file(const char *name) {
  std::string text;
  FILE *in = std::fopen(name, "rb");
  if (in == nullptr) return text;
  char block[4096];
  size_t got;
  while ((got = std::fread(block, 1, sizeof block, in)) > 0) text.append(block, got);
  std::fclose(in);
  return text;
}

std::vector<std::string_view> fuzz_split(std::string_view data, std::string_view delimiter) {
  std::vector<std::string_view> parts;
  size_t at = 0;
  for (;;) {
    size_t found = data.find(delimiter, at);
    if (found == std::string_view::npos) break;
    parts.push_back(data.substr(at, found - at));
    // Moving past the delimiter is what ends the loop; an empty one would be found at the same
    // place forever.
    at = found + delimiter.size();
  }
  // The rest is added even when empty: "a,,b," cut at "," gives "a", "", "b" and "".
  parts.push_back(data.substr(at));
  return parts;
}

uint32_t fuzz_take(std::string_view &data, int bytes) {
  uint32_t value = 0;
  for (int i = 0; i < bytes; ++i) {
    if (!data.empty()) {
      // Bytes 34 12 (hex) give 0x1234. The cast to unsigned char keeps bytes from 0x80 up from
      // sign-extending over the higher bits.
      value |= static_cast<uint32_t>(static_cast<unsigned char>(data[0])) << (8 * i);
      data.remove_prefix(1);
    }
  }
  return value;
}

void fuzz_check(bool condition, const char *message) {
  if (!condition) {
    std::fprintf(stderr, "broken property: %s\n", message);
    std::abort();
  }
}
