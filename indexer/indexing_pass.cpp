// The indexing pass over the source list, and the path and line helpers.
#include "indexer/indexing_pass.h"

#include "format/fd_io.h"
#include "format/index_format.h"
#include "indexer/build_files.h"
#include "indexer/build_state.h"
#include "indexer/console.h"
#include "indexer/file_workers.h"
#include "indexer/gathered_file.h"
#include "indexer/jobs.h"
#include "indexer/journal.h"
#include "indexer/line_reader.h"
#include "indexer/listed_opens.h"
#include "indexer/noise.h"
#include "indexer/splitter.h"

#include "indexer/noise.h"
#include "indexer/reports.h"
#include "indexer/splitter.h"
#include "indexer/text_format.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr int32_t RESERVED_NUMBER = 0;       // the reserved number hackfile is given
constexpr unsigned char PATH_FIRST_MIN = 32; // a path beginning outside 32..126 ends the list
constexpr unsigned char PATH_FIRST_MAX = 126;
constexpr size_t COUNT_BLOCK_SIZE = 16384;   // bytes count_file_lines reads at a time

constexpr int NO_FILE = -1;
constexpr size_t COPY_BLOCK_SIZE = 64 * 1024;  // bytes of entries written or read at a time

// The source list of the build, read once. Its entries are lines "PATH" or
// "PATH DESCRIPTION" (neither holds white space), in HELD or, once HELD
// grew past the limit, in the temporary file COPY (HELD then gathers the
// lines not yet written to it).
struct source_list_state {
  bool loaded = false;          // load_source_list has run for NAME
  std::string name;
  FILE *stream = nullptr;       // the open list, nullptr when it could not be opened
  size_t count = 0;             // its entries
  std::string held;
  int copy = NO_FILE;
  size_t copy_size = 0;         // bytes of entries in COPY
  bool in_memory = false;       // no temporary file could be had or written: HELD keeps all
  size_t held_limit = SOURCE_LIST_HELD;
};

source_list_state source;

// A file of no name for the entries: in TMPDIR, else /tmp, else the working
// directory; NO_FILE when none can be had.
int unnamed_file() {
  std::vector<std::string> folders;
  const char *tmpdir = std::getenv("TMPDIR");
  if (tmpdir != nullptr && *tmpdir != '\0') folders.push_back(tmpdir);
  folders.push_back("/tmp");
  for (const std::string &folder : folders) {
    int fd = open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0) return fd;
  }
  // a file system without unnamed files: a name, removed at once
  for (const std::string &folder : folders) {
    std::string name = folder + "/wordcat-list-XXXXXX";
    int fd = mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) continue;
    unlink(name.c_str());
    return fd;
  }
  return open(".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
}

// The entries of the temporary file back in memory, ahead of those HELD
// gathers, and the file given up: the system refused a write.
void take_copy_back() {
  std::string earlier(source.copy_size, '\0');
  size_t got = pread_upto(source.copy, earlier.data(), earlier.size(), 0);
  // what was taken is read back (a file the system refuses to read back
  // never took it)
  earlier.resize(got);
  source.held.insert(0, earlier);
  close(source.copy);
  source.copy = NO_FILE;
  source.copy_size = 0;
  source.in_memory = true;
}

// Writes what HELD gathers to the temporary file (making it when it is not
// there yet); the entries stay in memory when the system refuses.
void move_held_to_disk() {
  if (source.copy == NO_FILE) {
    source.copy = unnamed_file();
    if (source.copy == NO_FILE) {
      source.in_memory = true;
      return;
    }
  }
  size_t taken = write_all(source.copy, source.held.data(), source.held.size());
  source.copy_size += taken;
  if (taken < source.held.size()) {
    source.held.erase(0, taken);
    take_copy_back();
    return;
  }
  source.held.clear();
  if (source.held.capacity() > COPY_BLOCK_SIZE) {
    // the room that held the entries until now
    source.held.shrink_to_fit();
    source.held.reserve(COPY_BLOCK_SIZE);
  }
}

// One more entry, PATH and DESCRIPTION, for the readers.
void keep_entry(const std::string &path, const std::string &description) {
  source.held += path;
  if (!description.empty()) {
    source.held += ' ';
    source.held += description;
  }
  source.held += '\n';
  ++source.count;
  if (source.in_memory) return;
  bool on_disk = source.copy != NO_FILE;
  if (on_disk ? source.held.size() >= COPY_BLOCK_SIZE : source.held.size() > source.held_limit)
    move_held_to_disk();
}

// Ends the build when the records written to STREAM (the WHAT file NAME)
// were refused: at once when the stream has met an error, and with
// FLUSH also when the buffered rest cannot be written.
void check_records(FILE *stream, const char *what, const std::string &name, bool flush) {
  bool failed = std::ferror(stream) != 0 || (flush && std::fflush(stream) != 0);
  if (!failed) return;
  fail_console(reports::RECORDS_WRITE, what, name.c_str());
}

// The table and section records of the file NAME (DRIVE, DIRECTORY,
// DESCRIPTION) under the current document number.
void write_records(FILE *table, FILE *section, const std::string &table_name,
                   const std::string &section_name, const std::string &name,
                   const std::string &drive, const std::string &directory,
                   const std::string &description) {
  long number = static_cast<long>(g_build.document_number);
  std::string table_record = index_table_line(number, name, drive, directory, description);
  std::string section_record = index_section_line(number, name);
  std::fwrite(table_record.data(), 1, table_record.size(), table);
  std::fwrite(section_record.data(), 1, section_record.size(), section);
  check_records(table, "table", table_name, false);
  check_records(section, "section", section_name, false);
}

// The next entry of the source list into PATH and DESCRIPTION; false at the
// end of the list. Lines without a word are passed over.
bool next_entry(FILE *list, line_reader &reader, std::string &path, std::string &description) {
  while (reader.read(list)) {
    if (!source_list_words(reader.line(), path, description)) continue;
    unsigned char first = static_cast<unsigned char>(path[0]);
    if (first < PATH_FIRST_MIN || first > PATH_FIRST_MAX) return false;
    strip_newline(path);
    return true;
  }
  return false;
}

// A file as the system knows it, whatever name leads to it.
struct file_identity {
  dev_t device;
  ino_t inode;
};

// The identity of the regular file PATH leads to (links followed); false
// for anything else, or when there is nothing there.
bool regular_file_identity(const char *path, file_identity &identity) {
  struct stat info;
  if (stat(path, &info) != 0 || !S_ISREG(info.st_mode)) return false;
  identity = {info.st_dev, info.st_ino};
  return true;
}

// A file the build may write or delete: its name and identity.
struct written_file {
  std::string name;
  file_identity identity;
};

}  // namespace

namespace {

// The files that exist now under the names a build under INDEX_NAME writes
// or deletes.
std::vector<written_file> existing_written_files(const char *index_name) {
  std::vector<std::string> names = index_file_names_staged(index_name);
  names.push_back(JOURNAL_NAME);
  names.push_back(ERROR_LOG_NAME);
  if (DIR *directory = opendir(".")) {
    while (const dirent *entry = readdir(directory))
      if (is_run_list_or_run_name(entry->d_name)) names.push_back(entry->d_name);
    closedir(directory);
  }
  std::vector<written_file> files;
  for (const auto &name : names) {
    file_identity identity;
    if (regular_file_identity(name.c_str(), identity)) files.push_back({name, identity});
  }
  return files;
}

// Ends the process when PATH is one of WRITTEN; ROLE names PATH in the
// console line.
void refuse_if_written(const char *role, const std::string &path,
                       const std::vector<written_file> &written) {
  file_identity identity;
  if (!regular_file_identity(path.c_str(), identity)) return;
  for (const auto &file : written) {
    if (file.identity.device == identity.device && file.identity.inode == identity.inode) {
      fail_console(reports::INPUT_WRITTEN, role, path.c_str(), file.name.c_str());
    }
  }
}

}  // namespace

void refuse_overwritten_inputs(const char *list_name, const char *index_name) {
  const std::vector<written_file> written = existing_written_files(index_name);
  if (written.empty()) return;
  refuse_if_written("list_of_files_file", list_name, written);
  refuse_if_written("noise_file", NOISE_FILE_NAME, written);
  if (!load_source_list(list_name)) return;
  source_list_reader entries;
  for (source_entry entry; entries.next(entry);) refuse_if_written("textfile", entry.path, written);
}

bool load_source_list(const char *list_name) {
  if (source.loaded && source.name == list_name) return source.stream != nullptr;
  source_list_reset();
  source.loaded = true;
  source.name = list_name;
  // A pipe is opened as any reader of a pipe opens it (a named one waits
  // for its writer); anything else with O_NONBLOCK, so that a device does
  // not stop the open. What was opened is checked on the descriptor.
  struct stat info;
  bool pipe = stat(list_name, &info) == 0 && S_ISFIFO(info.st_mode);
  int fd = open(list_name, O_RDONLY | O_CLOEXEC | O_NOCTTY | (pipe ? 0 : O_NONBLOCK));
  if (fd < 0) return false;
  if (fstat(fd, &info) != 0 || !(S_ISREG(info.st_mode) || (pipe && S_ISFIFO(info.st_mode)))) {
    close(fd);
    return false;
  }
  FILE *list = fdopen(fd, "rb");
  if (list == nullptr) {
    close(fd);
    return false;
  }
  line_reader reader;
  std::string path, description;
  while (next_entry(list, reader, path, description)) keep_entry(path, description);
  if (source.copy != NO_FILE && !source.held.empty()) move_held_to_disk();
  if (source.copy == NO_FILE) source.held.shrink_to_fit();
  source.stream = list;
  return true;
}

size_t source_list_count() { return source.count; }

bool source_list_on_disk() { return source.copy != NO_FILE; }

bool source_list_reader::next(source_entry &entry) {
  std::string_view line;
  if (source.copy == NO_FILE) {
    if (at_ >= source.held.size()) return false;
    size_t end = source.held.find('\n', at_);
    line = std::string_view(source.held).substr(at_, end - at_);
    at_ = end + 1;
  } else {
    if (at_ >= source.copy_size) return false;
    size_t end;
    while ((end = block_.find('\n', at_ - block_at_)) == std::string::npos) {
      // the block holds no whole line from AT_ on: what is left of it, and more
      block_.erase(0, at_ - block_at_);
      block_at_ = at_;
      size_t had = block_.size();
      block_.resize(had + COPY_BLOCK_SIZE);
      ssize_t n;
      do {
        n = pread(source.copy, block_.data() + had, COPY_BLOCK_SIZE,
                  static_cast<off_t>(block_at_ + had));
      } while (n < 0 && errno == EINTR);
      block_.resize(had + static_cast<size_t>(n > 0 ? n : 0));
      if (n <= 0) fail_console(reports::SOURCE_COPY_READ, source.name.c_str());
    }
    line = std::string_view(block_).substr(at_ - block_at_, end - (at_ - block_at_));
    at_ += line.size() + 1;
  }
  source_list_words(line, entry.path, entry.description);
  return true;
}

void source_list_reset() {
  if (source.stream != nullptr) std::fclose(source.stream);
  if (source.copy != NO_FILE) close(source.copy);
  size_t limit = source.held_limit;
  source = source_list_state();
  source.held_limit = limit;
}

void source_list_set_held(size_t bytes) {
  source.held_limit = bytes == 0 ? SOURCE_LIST_HELD : bytes;
}

void split_path(const char *path, std::string &drive, std::string &directory, std::string &name) {
  std::string rest(path);
  size_t colon = rest.find(':');
  if (colon != std::string::npos) {
    drive = rest.substr(0, colon + 1);
    rest.erase(0, colon + 1);
  } else {
    drive = INDEX_PATH_PART_NONE;
  }
  size_t slash = rest.rfind('\\');
  if (slash != std::string::npos) {
    directory = rest.substr(0, slash + 1);
    rest.erase(0, slash + 1);
  } else {
    directory = INDEX_PATH_PART_NONE;
  }
  strip_newline(rest);
  name = rest;
}

void strip_newline(char *text) {
  if (char *cr = std::strchr(text, '\r')) *cr = '\0';
  if (char *lf = std::strchr(text, '\n')) *lf = '\0';
}

void strip_newline(std::string &text) {
  size_t cr = text.find('\r');
  if (cr != std::string::npos) text.resize(cr);
  size_t lf = text.find('\n');
  if (lf != std::string::npos) text.resize(lf);
}

bool source_list_words(std::string_view line, std::string &path, std::string &description) {
  size_t at = 0;
  path.assign(next_field(line, at));
  description.assign(next_field(line, at));
  return !path.empty();
}

int32_t count_file_lines(const char *file_name) {
  FILE *file = fopenlog(file_name, "rb", "testfile", file_name);
  if (file == nullptr) {
    fail_console(reports::COUNT_LINES_OPEN, file_name);
  }
  char block[COUNT_BLOCK_SIZE];
  int32_t lines = 0;
  bool open_line = false;  // bytes read since the last LF
  size_t got;
  while ((got = std::fread(block, 1, sizeof block, file)) > 0) {
    for (const char *p = block, *end = block + got; p < end;) {
      const char *lf = static_cast<const char *>(std::memchr(p, '\n', static_cast<size_t>(end - p)));
      if (lf == nullptr) {
        open_line = true;
        break;
      }
      ++lines;
      open_line = false;
      p = lf + 1;
    }
  }
  if (open_line) ++lines;
  indx_fclose(file, "testfile");
  return lines;
}

void process_file_list(const char *list_name, const char *run_list_name, const char *run_dir,
                       const char *extension, const char *index_name) {
  const index_names index = index_names_of(index_name);
  const std::string &table_name = index.tbl, &section_name = index.sec;

  FILE *table = open_index_file(table_name, "wb", "table file", table_name.c_str());
  if (table == nullptr) fail_report(reports::TABLE_FILE, table_name.c_str());
  FILE *section = open_index_file(section_name, "wb", "section file", section_name.c_str());
  if (section == nullptr) fail_report(reports::SECTION_FILE, section_name.c_str());
  note_run_list(run_list_name);
  FILE *run_list = fopenlog(run_list_name, "wb", "logfile", run_list_name);
  if (run_list == nullptr) fail_report(reports::RUN_LIST_FILE, run_list_name);
  if (!load_source_list(list_name))
    fail_report(reports::SOURCE_LIST, list_name);
  FILE *list = source.stream;
  journal_note_open(list, list_name, "rb", "list_of_files", list_name);
  const size_t entries = source.count;

  std::string drive, directory, name;
  source_entry entry;

  // Checking loop: every listed file must open before the first is indexed.
  // On workers the opens are made on threads, and journalled here in order.
  int file_count = 0;
  if (build_jobs() > 1 && entries > 0) {
    listed_opens opens(build_jobs(), progress_shown());
    for (listed_open open; opens.next(entry, open);) {
      split_path(entry.path.c_str(), drive, directory, name);
      if (!open.opened) fail_report(reports::LISTED_FILE, entry.path.c_str());
      const void *shown = journal_note_worker_open(entry.path.c_str(), "rb", "testfile", name.c_str());
      progress_count_bytes(open.size);
      journal_note_worker_close(shown, "testfile");
      ++file_count;
      if (console_shows_steps()) std::printf(reports::TESTING_FILE, file_count);
    }
  } else {
    source_list_reader checked;
    while (checked.next(entry)) {
      const std::string &path = entry.path;
      split_path(path.c_str(), drive, directory, name);
      FILE *test = fopenlog(path.c_str(), "rb", "testfile", name.c_str());
      if (test == nullptr) fail_report(reports::LISTED_FILE, path.c_str());
      progress_count_file(test);
      indx_fclose(test, "testfile");
      ++file_count;
      if (console_shows_steps()) std::printf(reports::TESTING_FILE, file_count);
    }
  }
  std::string count_text = format_text(reports::FILE_COUNT.text, file_count);
  report_error(reports::FILE_COUNT.code, count_text.c_str(), " ", " ", COUNT_NUMBER);

  // Indexing loop, over the entries as read: on workers, issued here in
  // list order, or file by file (also when no worker thread can be had).
  source_list_reader indexed;
  std::unique_ptr<file_workers> workers;
  if (build_jobs() > 1 && entries > 0 && noise_load_ahead()) {
    workers = std::make_unique<file_workers>(g_build.document_number + 1,
                                             split_separator_entry_pending(), build_jobs(),
                                             RESERVED_NUMBER, extension, run_dir);
    if (workers->started()) {
      split_take_separator_entry();
    } else {
      workers.reset();
      noise_reset();  // the first word tested loads the list, as in the sequential build
    }
  }
  for (size_t i = 0; indexed.next(entry); ++i) {
    split_path(entry.path.c_str(), drive, directory, name);
    advance_document_number();
    write_records(table, section, table_name, section_name, name, drive, directory,
                  entry.description);
    if (workers != nullptr) {
      workers->issue(i, run_list, index_name);
    } else {
      hackfile(entry.path.c_str(), RESERVED_NUMBER, extension, run_list, run_dir, index_name);
    }
    progress_file_done();
  }
  if (workers != nullptr) workers->finish();

  check_records(table, "table", table_name, true);
  check_records(section, "section", section_name, true);
  indx_fclose(run_list, "logfile");
  indx_fclose(table, "table_file");
  indx_fclose(section, "section_file");
  indx_fclose(list, "indx_fclose");
  source.stream = nullptr;
  source_list_reset();
}
