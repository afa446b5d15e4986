// The four index files: names, line and record layouts, opening and checks.
#include "finder/index_files.h"

#include "format/alp_line.h"
#include "format/dotted_parts.h"
#include "format/install_mark.h"
#include "format/text_bytes.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>

namespace {

constexpr unsigned char PRINTABLE_FIRST = 32;
constexpr unsigned char PRINTABLE_LAST = 126;

[[noreturn]] void fail(const block_file &file, const std::string &what) {
  throw index_error(file.name + ": " + what);
}

std::string alp_damage(int64_t offset) {
  return "damaged alphabetic index: no entry can be read at byte " + std::to_string(offset);
}

// FILE (not empty) ends in CR LF, as every line of it must; WHAT begins the
// message when it does not.
void check_line_ends(block_file &file, const std::string &what) {
  std::string end;
  constexpr int64_t end_bytes = sizeof INDEX_LINE_END - 1;
  int64_t from = file.size < end_bytes ? 0 : file.size - end_bytes;
  if (!block_read(file, from, file.size - from, end)) fail(file, "cannot read the file");
  if (end == INDEX_LINE_END) return;
  if (!end.empty() && end.back() == '\n') {
    fail(file, what + ": its lines end in LF alone, not in CR LF");
  }
  fail(file, what + ": the last line is unfinished");
}

// The postings of the last entry end where .BIN ends (an index without
// words has none): a .BIN cut short or grown, or a last count or offset
// changed, shows here before any look-up reads it.
void check_postings_end(index_set &index) {
  if (index.no_words) {
    if (index.bin.size != 0) {
      fail(index.bin, "damaged binary index: it holds " + std::to_string(index.bin.size) +
                          " bytes, but " + index.alp.name + " has no words");
    }
    return;
  }
  // The last line starts after the LF before the file's last one.
  int64_t from = index.alp.size > BLOCK_LINE_MAX ? index.alp.size - BLOCK_LINE_MAX : 0;
  std::string tail;
  if (!block_read(index.alp, from, index.alp.size - from, tail) || tail.size() < 2) {
    fail(index.alp, alp_damage(from));
  }
  size_t lf = tail.rfind('\n', tail.size() - 2);
  if (lf == std::string::npos && from > 0) fail(index.alp, alp_damage(from));
  int64_t start = lf == std::string::npos ? 0 : from + static_cast<int64_t>(lf) + 1;
  block_line line;
  index_entry last;
  if (!block_line_at(index.alp, start, line) || !index_parse_entry(line.text, last)) {
    fail(index.alp, alp_damage(start));
  }
  int64_t end = last.offset + last.count * INDEX_POSTING_BYTES;
  if (end != index.bin.size) {
    fail(index.alp, "damaged alphabetic index: the postings of its last entry, " + last.word +
                        ", end at byte " + std::to_string(end) + ", but " + index.bin.name +
                        " holds " + std::to_string(index.bin.size) + " bytes");
  }
}

}  // namespace

index_names index_file_names(const std::string &dir, const std::string &name) {
  std::string prefix;
  if (!dir.empty() && dir != ".") prefix = dir.back() == '/' ? dir : dir + "/";
  return index_names_of(name, prefix);
}

bool index_parse_entry(std::string_view line, index_entry &entry) {
  index_alp_fields fields;
  if (!index_alp_parse(line, fields)) return false;
  entry.word.assign(fields.word);
  entry.offset = fields.offset;
  entry.count = fields.count;
  return true;
}

std::string index_title_text(std::string_view record) {
  std::string_view text = record.substr(0, INDEX_TITLE_TEXT);
  std::string_view first_nonblank;
  size_t i = 0;
  while (i < text.size()) {
    size_t start = i;
    while (i < text.size() && static_cast<unsigned char>(text[i]) >= PRINTABLE_FIRST &&
           static_cast<unsigned char>(text[i]) <= PRINTABLE_LAST) {
      i++;
    }
    std::string_view part = text.substr(start, i - start);
    // A stretch that runs to the end of the text part may end in the '*'
    // that fills a record whose text ended early.
    if (i == text.size()) {
      while (!part.empty() && part.back() == INDEX_TITLE_FILL) part.remove_suffix(1);
    }
    while (!part.empty() && part.front() == ' ') part.remove_prefix(1);
    while (!part.empty() && part.back() == ' ') part.remove_suffix(1);
    for (char c : part) {
      if (is_ascii_alnum(c)) return std::string(part);
    }
    if (first_nonblank.empty()) first_nonblank = part;
    i++;  // past the byte that ended the stretch
  }
  return std::string(first_nonblank);
}

namespace {

struct wanted_file {
  block_file *file;
  const std::string *name;
};

// The opened files are still the ones their names stand for: no install
// replaced one of them while the others were opened.
bool still_named(const wanted_file (&files)[5]) {
  for (const wanted_file &w : files) {
    if (w.file->stream == nullptr) continue;
    struct stat opened, named;
    if (fstat(fileno(w.file->stream), &opened) != 0 || stat(w.name->c_str(), &named) != 0 ||
        opened.st_dev != named.st_dev || opened.st_ino != named.st_ino) {
      return false;
    }
  }
  return true;
}

// Opens the four files of one build into INDEX: a build installs its files
// by renaming them in place one after another under its install mark, so
// the files are opened, then the mark is looked at (waiting for a live
// install to end), then every name is checked to stand still for the file
// opened under it; after an install that came in between, all is opened
// again. With no mark there after the opens, a file opened from an earlier
// build than another would still be named so, and the later build's
// install would still be under way: its mark would have been seen. Sets
// TIB_MISSING when the title file is not there (see index_open); throws
// index_error when a file cannot be opened or a killed install left the
// mark.
void open_one_build(index_set &index, const index_names &names, std::string &tib_missing) {
  const wanted_file files[] = {{&index.alp, &names.alp},
                               {&index.bin, &names.bin},
                               {&index.tib, &names.tib},
                               {&index.tbl, &names.tbl},
                               {&index.dot, &names.dot}};
  for (;;) {
    index_close(index);
    tib_missing.clear();
    std::string failure;
    for (const wanted_file &w : files) {
      std::string error;
      if (block_open(*w.file, *w.name, error)) continue;
      // an index built before dotted words had their parts filed has none
      if (w.file == &index.dot && errno == ENOENT) continue;
      if (w.file == &index.tib && errno == ENOENT) {
        tib_missing = *w.name + ": cannot open index file: " + error;
        continue;
      }
      failure = *w.name + ": cannot open index file: " + error;
      break;
    }
    install_mark_state mark = install_mark_check(names.mark);
    if (mark == install_mark_state::finished) continue;
    if (mark == install_mark_state::killed) {
      index_close(index);
      constexpr size_t suffix = sizeof INDEX_INSTALL_MARK_SUFFIX - 1;
      std::string name = names.mark.substr(0, names.mark.size() - suffix);
      throw index_error("an earlier build was killed while installing " + name +
                        ": run wordcat again to finish it");
    }
    if (!failure.empty()) {
      index_close(index);
      throw index_error(failure);
    }
    if (still_named(files)) return;
  }
}

}  // namespace

void index_open(index_set &index, const index_names &names) {
  // An index of no documents (every listed file without words) has no
  // title file: that is known once the alphabetic index proves to hold no
  // entry but the separator entry.
  std::string tib_missing;
  open_one_build(index, names, tib_missing);
  index.alp.crlf_lines = true;
  index.tbl.crlf_lines = true;
  index.dot.crlf_lines = true;
  try {
    if (index.alp.size == 0) fail(index.alp, "damaged alphabetic index: the file is empty");
    check_line_ends(index.alp, "damaged alphabetic index");
    if (index.tbl.size > 0) check_line_ends(index.tbl, "damaged table file");
    if (index.bin.size % INDEX_POSTING_BYTES != 0) {
      fail(index.bin, "damaged binary index: its length is not a whole number of postings");
    }
    if (index.dot.stream != nullptr && index.dot.size % DOTTED_LINE_BYTES != 0) {
      fail(index.dot, "damaged dotted-parts file: its length is not a whole number of lines");
    }
    if (index.tib.size % INDEX_TITLE_RECORD != 0) {
      fail(index.tib, "damaged title file: its length is not a whole number of records");
    }
    // An index without words is one line holding the count 0.
    block_line first;
    if (!block_line_at(index.alp, 0, first)) fail(index.alp, alp_damage(0));
    index_entry entry;
    if (!index_parse_entry(first.text, entry)) {
      if (first.next == index.alp.size && index_alp_is_no_entries(first.text)) {
        index.no_words = true;
      } else {
        fail(index.alp, alp_damage(0));
      }
    }
    check_postings_end(index);
    if (!index.no_words && index.tbl.size == 0) {
      fail(index.tbl, "damaged table file: it is empty, but " + index.alp.name +
                          " holds words and so documents of listed files");
    }
    // Such an index holds at most the separator entry.
    if (!tib_missing.empty() && !index.no_words &&
        (first.next != index.alp.size ||
         !index_is_separator_word(entry.word))) {
      throw index_error(tib_missing);
    }
  } catch (...) {
    index_close(index);
    throw;
  }
}

void index_close(index_set &index) {
  block_close(index.alp);
  block_close(index.bin);
  block_close(index.tib);
  block_close(index.tbl);
  block_close(index.dot);
  index.no_words = false;
}

int64_t index_find(index_set &index, std::string_view key, int64_t from) {
  if (index.no_words) return index.alp.size;
  block_compare compare = [key](std::string_view line, bool &damaged) {
    index_entry entry;
    if (!index_parse_entry(line, entry)) {
      damaged = true;
      return 0;
    }
    return std::string_view(entry.word).compare(key);
  };
  block_order order = [](std::string_view a, std::string_view b, bool &damaged) {
    index_entry first, second;
    if (!index_parse_entry(a, first) || !index_parse_entry(b, second)) {
      damaged = true;
      return 0;
    }
    return first.word.compare(second.word);
  };
  block_bound bound;
  if (!block_lower_bound(index.alp, from, compare, bound, BLOCK_LINE_MAX, order)) {
    fail(index.alp, "damaged alphabetic index: a line cannot be read as an entry, or the "
                    "entries are out of order");
  }
  // The two entries the key falls between are checked against their own
  // neighbours: a key found missing between them is missing.
  index_entry entry;
  int64_t next = 0;
  if (bound.before >= 0) index_entry_at(index, bound.before, entry, next);
  if (bound.at < index.alp.size) index_entry_at(index, bound.at, entry, next);
  return bound.at;
}

void index_entry_at(index_set &index, int64_t offset, index_entry &entry, int64_t &next) {
  block_line line;
  if (index.no_words || !block_line_at(index.alp, offset, line) ||
      !index_parse_entry(line.text, entry)) {
    fail(index.alp, alp_damage(offset));
  }
  next = line.next;
  // The entry sorts between its neighbours, and its postings begin where
  // those of the entry before it end and end where those of the next begin:
  // a changed word, offset or count shows before its postings are used.
  int64_t begins = 0;
  if (offset > 0) {
    int64_t before_at = block_line_before(index.alp, offset);
    index_entry before;
    if (before_at < 0 || !block_line_at(index.alp, before_at, line) ||
        !index_parse_entry(line.text, before)) {
      fail(index.alp, alp_damage(before_at < 0 ? offset : before_at));
    }
    if (before.word >= entry.word) {
      fail(index.alp, "damaged alphabetic index: " + entry.word + " at byte " +
                          std::to_string(offset) + " does not sort after " + before.word);
    }
    begins = before.offset + before.count * INDEX_POSTING_BYTES;
  }
  int64_t ends = index.bin.size;
  index_entry after;
  if (next < index.alp.size) {
    if (!block_line_at(index.alp, next, line) || !index_parse_entry(line.text, after)) {
      fail(index.alp, alp_damage(next));
    }
    if (entry.word >= after.word) {
      fail(index.alp, "damaged alphabetic index: " + entry.word + " at byte " +
                          std::to_string(offset) + " does not sort before " + after.word);
    }
    ends = after.offset;
  }
  if (entry.offset != begins || entry.offset + entry.count * INDEX_POSTING_BYTES != ends) {
    fail(index.alp, "damaged alphabetic index: the postings of " + entry.word + " (" +
                        std::to_string(entry.count) + " from byte " +
                        std::to_string(entry.offset) + ") do not meet those of its neighbours");
  }
}

std::vector<uint32_t> index_postings(index_set &index, const index_entry &entry) {
  int64_t bytes = entry.count * INDEX_POSTING_BYTES;
  if (entry.offset % INDEX_POSTING_BYTES != 0 || entry.offset > index.bin.size ||
      bytes > index.bin.size - entry.offset) {
    fail(index.bin, "damaged binary index: it does not hold the " +
                        std::to_string(entry.count) + " postings of " + entry.word +
                        " at byte " + std::to_string(entry.offset));
  }
  // Read a block at a time and checked as it comes: a count that damage
  // made huge fails on its first bad posting instead of asking for room for
  // all of them at once.
  std::vector<uint32_t> postings;
  postings.reserve(static_cast<size_t>(std::min<int64_t>(entry.count, INDEX_POSTING_BLOCK)));
  std::string raw;
  for (int64_t done = 0; done < entry.count;) {
    int64_t take = std::min<int64_t>(entry.count - done, INDEX_POSTING_BLOCK);
    int64_t want = take * INDEX_POSTING_BYTES;
    if (!block_read(index.bin, entry.offset + done * INDEX_POSTING_BYTES, want, raw) ||
        static_cast<int64_t>(raw.size()) != want) {
      fail(index.bin, "cannot read the postings of " + entry.word);
    }
    const unsigned char *b = reinterpret_cast<const unsigned char *>(raw.data());
    for (int64_t i = 0; i < take; i++, b += INDEX_POSTING_BYTES) {
      uint32_t posting = index_get_posting(b);
      if (index_posting_document(posting) == 0) {
        fail(index.bin, "damaged binary index: posting " + std::to_string(done + i + 1) +
                            " of " + entry.word + " names document 0 (documents count from 1)");
      }
      postings.push_back(posting);
    }
    done += take;
  }
  return postings;
}

namespace {

// The table record at OFFSET into RECORD; the offset after it.
int64_t table_record_at(index_set &index, int64_t offset, index_table_record &record) {
  block_line line;
  if (!block_line_at(index.tbl, offset, line, INDEX_TABLE_LINE_MAX) ||
      !index_parse_table_line(line.text, record)) {
    fail(index.tbl, "damaged table file at byte " + std::to_string(offset));
  }
  return line.next;
}

// The first document number LINE begins with (the record's first word),
// -1 when it begins with none: all the order of the records needs.
int64_t table_first_document(std::string_view line) {
  size_t end = line.find(' ');
  int64_t first = 0;
  if (end == std::string_view::npos || !index_parse_number_field(line.substr(0, end), first)) {
    return -1;
  }
  return first;
}

// The first document number of the table record at OFFSET.
int64_t table_first_at(index_set &index, int64_t offset) {
  block_line line;
  int64_t first = -1;
  if (!block_line_at(index.tbl, offset, line, INDEX_TABLE_LINE_MAX) ||
      (first = table_first_document(line.text)) < 0) {
    fail(index.tbl, "damaged table file at byte " + std::to_string(offset));
  }
  return first;
}

[[noreturn]] void table_out_of_order(index_set &index, int64_t offset) {
  fail(index.tbl, "damaged table file at byte " + std::to_string(offset) +
                      ": the first document numbers do not rise");
}

}  // namespace

void index_table_at(index_set &index, int64_t offset, index_table_place &place) {
  place.next_offset = table_record_at(index, offset, place.record);
  place.next_first = INT64_MAX;
  if (offset > 0) {
    // A record out of its place shows against the one before it.
    int64_t before_at = block_line_before(index.tbl, offset, INDEX_TABLE_LINE_MAX);
    if (before_at < 0) fail(index.tbl, "damaged table file at byte " + std::to_string(offset));
    if (table_first_at(index, before_at) >= place.record.first_document) {
      table_out_of_order(index, offset);
    }
  }
  if (place.next_offset < index.tbl.size) {
    // The next record bounds this one's documents: it must start above
    // this one and below the record after it.
    index_table_record after;
    int64_t beyond_at = table_record_at(index, place.next_offset, after);
    if (after.first_document <= place.record.first_document) {
      table_out_of_order(index, place.next_offset);
    }
    if (beyond_at < index.tbl.size && table_first_at(index, beyond_at) <= after.first_document) {
      table_out_of_order(index, beyond_at);
    }
    place.next_first = after.first_document;
  }
}

int index_table_order(std::string_view a, std::string_view b, bool &damaged) {
  int64_t first = table_first_document(a), second = table_first_document(b);
  if (first < 0 || second < 0) {
    damaged = true;
    return 0;
  }
  return first < second ? -1 : first > second ? 1 : 0;
}

bool index_table_find(index_set &index, int64_t document, index_table_place &place) {
  // The first record that starts above DOCUMENT; the one before it holds it.
  block_compare compare = [document](std::string_view line, bool &damaged) {
    index_table_record r;
    if (!index_parse_table_line(line, r)) {
      damaged = true;
      return 0;
    }
    return r.first_document <= document ? -1 : 1;
  };
  block_bound bound;
  if (!block_lower_bound(index.tbl, 0, compare, bound, INDEX_TABLE_LINE_MAX,
                         index_table_order)) {
    fail(index.tbl, "damaged table file: a line cannot be read as a file record, or the "
                    "first document numbers do not rise");
  }
  if (bound.before < 0) return false;
  index_table_at(index, bound.before, place);
  return true;
}

void index_title_record(index_set &index, int64_t record, std::string &bytes) {
  int64_t offset = record * INDEX_TITLE_RECORD;
  if (record < 0 || offset + INDEX_TITLE_RECORD > index.tib.size) {
    fail(index.tib, "damaged title file: it has no record " + std::to_string(record + 1) +
                        " (it holds " + std::to_string(index.tib.size / INDEX_TITLE_RECORD) +
                        ")");
  }
  if (!block_read(index.tib, offset, INDEX_TITLE_RECORD, bytes) ||
      bytes.size() != static_cast<size_t>(INDEX_TITLE_RECORD)) {
    fail(index.tib, "cannot read title record " + std::to_string(record + 1));
  }
  if (std::memcmp(bytes.data() + INDEX_TITLE_TEXT, INDEX_TITLE_TAIL, sizeof INDEX_TITLE_TAIL) != 0) {
    fail(index.tib, "damaged title file: record " + std::to_string(record + 1) +
                        " does not end as a title record does");
  }
}
