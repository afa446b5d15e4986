// Title records: the text under the title position, cut to a fixed record.
#include "indexer/titles.h"

#include "indexer/journal.h"

#include <cstring>
#include <string>

namespace {

// Title-file state of the build.
struct title_state {
  bool first_record;  // set at program start; the next record empties the file
};

title_state titles = {true};

constexpr char TITLE_FILL = '*';
// The fixed tail of every record, from offset TITLE_TEXT_BYTES on.
constexpr char TITLE_TAIL[TITLE_RECORD_SIZE - TITLE_TEXT_BYTES] = {'\n', '\n', '\n', '*', '\0',
                                                                   '\n'};

}  // namespace

void doctitle_out(FILE *text, int32_t position, const char *index_name) {
  long entry_position = std::ftell(text);
  std::fseek(text, position, SEEK_SET);

  std::string name = std::string(index_name) + ".TIB";
  const char *mode = titles.first_record ? "wb" : "ab";
  FILE *out = fopenlog(name.c_str(), mode, "doctitle_out", name.c_str());
  if (out == nullptr) {
    std::printf("\n ERROR -- can't open title file %s", name.c_str());
    indexer_fail();
  }
  titles.first_record = false;

  char record[TITLE_RECORD_SIZE];
  size_t got = std::fread(record, 1, TITLE_RECORD_SIZE, text);
  std::memset(record + got, TITLE_FILL, TITLE_RECORD_SIZE - got);
  std::memcpy(record + TITLE_TEXT_BYTES, TITLE_TAIL, sizeof TITLE_TAIL);

  // The stream buffers the record; a write the disk refuses shows at the
  // flush, so a failed flush counts as a short write too.
  size_t written = std::fwrite(record, 1, TITLE_RECORD_SIZE, out);
  if (std::fflush(out) != 0) written = 0;
  if (written < TITLE_RECORD_SIZE) {
    std::printf("\nlow count of chars_written\n");
    std::printf("\ntext_input=%ld out offset=%ld", std::ftell(text), std::ftell(out));
    console_wait_key();
  }

  std::fseek(text, entry_position, SEEK_SET);
  indx_fclose(out, "doctitle_out");
}

void titles_reset() { titles.first_record = true; }
