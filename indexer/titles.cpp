// Title records: the text under the title position, cut to a fixed record.
// The title file is kept open from the first record of a build; each record
// is journalled as an open and a close and, in a sequential build, goes to
// it in one unbuffered write, so the file and the journal read at every
// moment as if the file were opened and closed around each record. On
// several workers the records are gathered into blocks (gathered_file.h).
#include "indexer/titles.h"

#include "format/fd_io.h"
#include "indexer/gathered_file.h"
#include "indexer/index_files.h"
#include "indexer/jobs.h"
#include "indexer/journal.h"
#include "indexer/reports.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <deque>
#include <string>

namespace {

// Title-file state of the build.
struct title_state {
  bool first_record;  // set at program start; the next record empties the file
  FILE *out;          // the title file once opened in this build, else nullptr
  std::string name;   // the name OUT was opened under
  bool short_write;   // a record was written short: the title file is incomplete
  gathered_file blocks;       // the records, gathered on several workers
  std::deque<long> gathered;  // for each record gathered, the text position to report
};

title_state titles = {true, nullptr, {}, false, {}, {}};

void block_written(void *, size_t taken, size_t size);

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
  titles.blocks.stop();
  titles.gathered.clear();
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
  if (build_jobs() > 1) {
    struct stat info;
    titles.blocks.start(fileno(out), fstat(fileno(out), &info) == 0 ? info.st_size : 0,
                        block_written);
  }
  return out;
}

// Hands RECORD to OUT's file at once, or to the gathered block; returns the
// bytes the system took (all, for a record gathered).
size_t write_record(FILE *out, const char *record) {
  if (titles.blocks.gathering()) return titles.blocks.put(record, INDEX_TITLE_RECORD);
  return write_all(fileno(out), record, INDEX_TITLE_RECORD);
}

// The console report of a record written short, taken when reading it left
// the text stream at TEXT_POSITION; a key is awaited.
void report_short_record(long text_position) {
  titles.short_write = true;
  std::fputs(reports::TITLE_SHORT, stdout);
  std::printf(reports::TITLE_SHORT_AT, text_position, std::ftell(titles.out));
  console_wait_key();
}

// A block of gathered records was written: every record the system did not
// take whole is reported, as it would have been when it was written alone.
void block_written(void *, size_t taken, size_t size) {
  size_t records = size / INDEX_TITLE_RECORD;
  std::deque<long> positions;
  for (size_t i = 0; i < records && !titles.gathered.empty(); ++i) {
    positions.push_back(titles.gathered.front());
    titles.gathered.pop_front();
  }
  for (size_t i = taken / INDEX_TITLE_RECORD; i < positions.size(); ++i)
    report_short_record(positions[i]);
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
  const bool gathering = titles.blocks.gathering();
  if (gathering) {
    // kept for the report of a block written short
    if (text_position == UNKNOWN_POSITION) text_position = position_after_title(text, position);
    titles.gathered.push_back(text_position);
  }
  size_t written = write_record(out, record);
  if (gathering && titles.blocks.writes_alone()) titles.gathered.pop_back();  // in no block
  if (written < INDEX_TITLE_RECORD) {
    if (text_position == UNKNOWN_POSITION) text_position = position_after_title(text, position);
    report_short_record(text_position);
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
  titles.blocks.stop();
  titles.gathered.clear();
  if (titles.out != nullptr) std::fclose(titles.out);
  titles.first_record = true;
  titles.out = nullptr;
  titles.name.clear();
  titles.short_write = false;
}
