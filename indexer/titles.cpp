// Title records: the text under the title position, cut to a fixed record.
// The title file is kept open from the first record of a build; each record
// goes to it in one unbuffered write and is journalled as an open and a
// close, so the file and the journal read at every moment as if the file
// were opened and closed around each record.
#include "indexer/titles.h"

#include "indexer/index_files.h"
#include "indexer/journal.h"
#include "indexer/reports.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace {

// Title-file state of the build.
struct title_state {
  bool first_record;  // set at program start; the next record empties the file
  FILE *out;          // the title file once opened in this build, else nullptr
  std::string name;   // the name OUT was opened under
  bool short_write;   // a record was written short: the title file is incomplete
};

title_state titles = {true, nullptr, {}, false};

constexpr const char *TITLE_ROLE = "doctitle_out";

// The title file "%s.TIB" of INDEX_NAME, journalled as opened: "wb" for the
// build's first record, "ab" for the others. One that cannot be opened ends
// the build.
FILE *open_title_file(const char *index_name) {
  std::string name = std::string(index_name) + INDEX_TIB_SUFFIX;
  if (titles.out != nullptr && titles.name == name) {
    journal_note_open(titles.out, name.c_str(), "ab", TITLE_ROLE, name.c_str());
    return titles.out;
  }
  if (titles.out != nullptr) std::fclose(titles.out);  // its close is journalled already
  titles.out = nullptr;
  const char *mode = titles.first_record ? "wb" : "ab";
  FILE *out = open_index_file(name, mode, TITLE_ROLE, name.c_str());
  if (out == nullptr) {
    fail_console(reports::TITLE_FILE, name.c_str());
  }
  titles.first_record = false;
  titles.out = out;
  titles.name = name;
  return out;
}

// Hands RECORD to OUT's file at once; returns the bytes the system took.
size_t write_record(FILE *out, const char *record) {
  size_t done = 0;
  while (done < INDEX_TITLE_RECORD) {
    ssize_t n = write(fileno(out), record + done, INDEX_TITLE_RECORD - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  return done;
}

// Where reading the title at POSITION through TEXT leaves the stream: the
// position after up to INDEX_TITLE_RECORD bytes from there. TEXT is put back.
long position_after_title(FILE *text, int32_t position) {
  long entry_position = std::ftell(text);
  std::fseek(text, position, SEEK_SET);
  char scratch[INDEX_TITLE_RECORD];
  size_t got = std::fread(scratch, 1, INDEX_TITLE_RECORD, text);
  (void)got;
  long after = std::ftell(text);
  std::fseek(text, entry_position, SEEK_SET);
  return after;
}

// Writes RECORD (the text part filled in) and journals the close. A short
// write is reported with the text stream's position as reading the record
// left it (TEXT_POSITION, or found out through TEXT when that is
// UNKNOWN_POSITION), and a key is awaited.
constexpr long UNKNOWN_POSITION = -2;

void put_record(char *record, FILE *out, FILE *text, int32_t position, long text_position) {
  std::memcpy(record + INDEX_TITLE_TEXT, INDEX_TITLE_TAIL, sizeof INDEX_TITLE_TAIL);
  if (write_record(out, record) < INDEX_TITLE_RECORD) {
    titles.short_write = true;
    if (text_position == UNKNOWN_POSITION) text_position = position_after_title(text, position);
    std::fputs(reports::TITLE_SHORT, stdout);
    std::printf(reports::TITLE_SHORT_AT, text_position, std::ftell(out));
    console_wait_key();
  }
  journal_note_close(out, TITLE_ROLE);
}

}  // namespace

void doctitle_out(FILE *text, int32_t position, const char *index_name) {
  long entry_position = std::ftell(text);
  std::fseek(text, position, SEEK_SET);
  FILE *out = open_title_file(index_name);

  char record[INDEX_TITLE_RECORD];
  size_t got = std::fread(record, 1, INDEX_TITLE_RECORD, text);
  std::memset(record + got, INDEX_TITLE_FILL, INDEX_TITLE_RECORD - got);
  long text_position = std::ftell(text);
  std::fseek(text, entry_position, SEEK_SET);
  put_record(record, out, text, position, text_position);
}

namespace {

// The record of the COUNT bytes TITLE, put as put_record puts it.
void put_known_record(FILE *text, int32_t position, const unsigned char *title, int count,
                      long text_position, const char *index_name) {
  FILE *out = open_title_file(index_name);
  char record[INDEX_TITLE_RECORD];
  size_t copied = count < INDEX_TITLE_TEXT ? static_cast<size_t>(count < 0 ? 0 : count)
                                           : static_cast<size_t>(INDEX_TITLE_TEXT);
  if (copied > 0) std::memcpy(record, title, copied);
  std::memset(record + copied, INDEX_TITLE_FILL, INDEX_TITLE_RECORD - copied);
  put_record(record, out, text, position, text_position);
}

}  // namespace

void doctitle_out_known(FILE *text, int32_t position, const unsigned char *title, int count,
                        const char *index_name) {
  put_known_record(text, position, title, count, UNKNOWN_POSITION, index_name);
}

void doctitle_out_taken(int32_t position, const unsigned char *title, int count, long text_position,
                        const char *index_name) {
  put_known_record(nullptr, position, title, count, text_position, index_name);
}

bool titles_incomplete() { return titles.short_write; }

const char *titles_file_name() { return titles.name.c_str(); }

void titles_reset() {
  if (titles.out != nullptr) std::fclose(titles.out);
  titles = {true, nullptr, {}, false};
}
