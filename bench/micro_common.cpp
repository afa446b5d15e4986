// Scratch folder, build state and inputs of the microbenchmarks.
#include "micro_common.h"

#include "indexer/build_state.h"
#include "indexer/scanner.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace {

constexpr const char *LICENCE_DIR = "/usr/share/common-licenses";
constexpr const char *MARKER = "XXXXXXX";
constexpr unsigned POSITION_UNIT = 16;
constexpr unsigned DOCUMENT_BASE = 0x10000;  // document 1 in the posting's high half

// The scratch folder, removed at exit.
struct scratch_state {
  std::filesystem::path folder;
  bool entered = false;
};
scratch_state scratch;

// The error_code overload keeps a failed removal from throwing while the process exits.
void remove_scratch() {
  std::error_code ignored;
  if (!scratch.folder.empty()) std::filesystem::remove_all(scratch.folder, ignored);
}

// The fixed seed gives the same text on every run. From state 1 the first step yields 0x41C67EA6:
// its high half, 16838, modulo 12 picks "document", and bits 8 to 10 are not all zero, so a space
// follows instead of a full stop and line end. The last word is not cut, so the text can run a few
// bytes past MICRO_TEXT_BYTES.
std::string generated_text() {
  // a fallback of plain words when no licence text is there
  static const char *words[] = {"system", "index", "document", "program", "license", "copy",
                                "source", "software", "terms", "version", "general", "public"};
  std::string text;
  unsigned state = 1;
  while (text.size() < MICRO_TEXT_BYTES) {
    state = state * 1103515245u + 12345u;
    text += words[(state >> 16) % (sizeof words / sizeof words[0])];
    text += (state & 0x700) == 0 ? ".\n" : " ";
  }
  return text;
}

}  // namespace

void micro_enter_scratch() {
  if (scratch.entered) return;
  char folder[] = "/tmp/quarry-micro-XXXXXX";
  // Working inside the folder lets the relative file names used from here on land in it.
  if (mkdtemp(folder) == nullptr || chdir(folder) != 0) {
    std::perror("micro: scratch folder");
    std::exit(1);
  }
  scratch.folder = folder;
  scratch.entered = true;
  std::atexit(remove_scratch);
  micro_write_file("noise.wds", "");
  // Static, because g_build keeps the pointer after this function returns.
  static unsigned char read_buffer[READ_BLOCK_SIZE];
  build_state_reset();
  g_build.read_buffer = read_buffer;
  std::strncpy(g_build.marker, MARKER, MARKER_SIZE - 1);
  g_build.document_number = 1;
}

const std::string &micro_text() {
  static const std::string text = [] {
    std::vector<std::filesystem::path> files;
    std::error_code error;
    // With the error_code, a missing folder gives an empty loop, which leads to the generated text
    // below.
    for (const auto &entry : std::filesystem::directory_iterator(LICENCE_DIR, error))
      if (entry.is_regular_file()) files.push_back(entry.path());
    // Directory order is unspecified; sorting fixes the order of the joined text.
    std::sort(files.begin(), files.end());
    std::string all;
    for (const auto &f : files) {
      std::ifstream in(f, std::ios::binary);
      std::ostringstream s;
      s << in.rdbuf();
      all += s.str();
    }
    // This return also protects the loop below, which would never end on an empty string.
    if (all.empty()) return generated_text();
    std::string text;
    while (text.size() < MICRO_TEXT_BYTES) text += all;
    text.resize(MICRO_TEXT_BYTES);
    return text;
  }();
  return text;
}

std::vector<std::string> micro_word_lines(size_t count) {
  micro_enter_scratch();
  std::vector<std::string> lines;
  lines.reserve(count);
  const std::string &text = micro_text();
  uint32_t base = 0;
  while (lines.size() < count) {
    FILE *stream = fmemopen(const_cast<char *>(text.data()), text.size(), "rb");
    scanner_start_file();
    char word[WORD_BUFFER_SIZE];
    int32_t position = 0;
    while (lines.size() < count && next_word(stream, word, &position) == 1) {
      char line[64];
      std::snprintf(line, sizeof line, "%s %08x", word,
                    DOCUMENT_BASE + base + static_cast<uint32_t>(position) / POSITION_UNIT);
      lines.emplace_back(line);
    }
    std::fclose(stream);
    // Positions run on from pass to pass. A pass over 1 MiB adds 65536 units, which carries into
    // the document half: position 32 of the second pass gives 00020002.
    base += static_cast<uint32_t>(text.size() / POSITION_UNIT);
  }
  return lines;
}

void micro_write_file(const std::string &name, const std::string &bytes) {
  FILE *f = std::fopen(name.c_str(), "wb");
  // Buffered bytes may reach the disk only at fclose, so its result counts as part of the write.
  if (f == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() ||
      std::fclose(f) != 0) {
    std::perror(name.c_str());
    std::exit(1);
  }
}
