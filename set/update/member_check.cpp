// The check of a built member.
#include "set/update/member_check.h"

#include "format/alp_line.h"
#include "format/index_format.h"
#include "set/layout.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <fstream>

namespace {

// Follows symbolic links, and counts anything but a regular file as missing. SIZE is left
// untouched on failure.
bool file_size(const std::string &path, int64_t &size) {
  struct stat info;
  if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
  size = info.st_size;
  return true;
}

// The entries of the alphabetic index ALP meet BIN_SIZE: each entry's
// postings follow the previous one's, and the last ends at the end.
bool alphabetic_whole(const std::string &alp, int64_t bin_size, std::string &problem) {
  std::ifstream in(alp, std::ios::binary);
  if (!in) return problem = alp + " cannot be read", false;
  std::string line;
  // The byte offset where the next entry's postings must begin. An entry at offset 0 with 3
  // postings moves it to 3 * INDEX_POSTING_BYTES, and the following entry must state just that
  // offset, so gaps and overlaps both fail.
  int64_t next = 0;
  int64_t lines = 0;
  while (std::getline(in, line)) {
    ++lines;
    if (line.empty() || line.back() != '\r') return problem = alp + " has a line without CR LF", false;
    line.pop_back();
    // The line for an index without entries counts only as the sole line of the file, hence the
    // peek for the end, and then the postings file must be empty as well.
    if (lines == 1 && index_alp_is_no_entries(line) && in.peek() == std::char_traits<char>::eof())
      return bin_size == 0 ? true : (problem = alp + " holds no entry but the postings file has some", false);
    index_alp_fields fields;
    if (!index_alp_parse(line, fields) || fields.offset != next)
      return problem = alp + " is damaged at line " + std::to_string(lines), false;
    next = fields.offset + fields.count * INDEX_POSTING_BYTES;
  }
  if (lines == 0) return problem = alp + " is empty", false;
  if (next != bin_size) return problem = alp + " does not meet the size of its postings file", false;
  return true;
}

// The document count the build's error log ends with: its last record
// "100  N documents encountered" (the indexer's report 100; a title record
// is written only for a document that holds a word, so the title file does
// not count them).
constexpr char ERROR_LOG[] = "indxerr.log";
constexpr char COUNT_RECORD[] = "100  ";
constexpr char COUNT_WORDS[] = " documents encountered";

bool logged_documents(const std::string &folder, int64_t &documents) {
  std::ifstream in(folder + "/" + ERROR_LOG, std::ios::binary);
  std::string line;
  bool found = false;
  // The whole log is read and each matching record overwrites the one before, so the last decides,
  // also when its number does not parse.
  while (std::getline(in, line)) {
    if (line.compare(0, std::strlen(COUNT_RECORD), COUNT_RECORD) != 0) continue;
    size_t words = line.find(COUNT_WORDS);
    if (words == std::string::npos) continue;
    // What stands between the two fixed texts: in "100  42 documents encountered" the prefix takes
    // 5 characters and the words begin at 7, which leaves "42".
    std::string number = line.substr(std::strlen(COUNT_RECORD), words - std::strlen(COUNT_RECORD));
    found = index_parse_number_field(number, documents);
  }
  return found;
}

}  // namespace

bool member_files_present(const std::string &folder) {
  index_names names = index_names_of(SET_MEMBER_INDEX, folder + "/");
  int64_t size = 0;
  return file_size(names.tbl, size);
}

// The tests run from cheap to costly: the install mark, the files' sizes, the alphabetic index,
// the logged count, then the table record by record. OUT is emptied first and may be partly filled
// when a later test fails, so it is to be used only after true.
bool check_member(const std::string &folder, const std::vector<std::string> &member_paths,
                  member_table &out, std::string &problem) {
  out = member_table();
  index_names names = index_names_of(SET_MEMBER_INDEX, folder + "/");
  struct stat info;
  // lstat does not follow links, so a mark that is a dangling link also counts as an unfinished
  // install.
  if (lstat(names.mark.c_str(), &info) == 0)
    return problem = "its build did not finish installing (" + names.mark + ")", false;
  int64_t alp = 0, bin = 0, tib = 0, tbl = 0;
  for (auto [path, size] : {std::pair{&names.alp, &alp}, {&names.bin, &bin}, {&names.tib, &tib},
                            {&names.tbl, &tbl}})
    if (!file_size(*path, *size)) return problem = *path + " is missing", false;
  // These two only have to exist as regular files; their sizes are compared with nothing.
  if (!file_size(names.sec, alp) || !file_size(names.lgf, alp))
    return problem = "its section file or merge log is missing", false;
  if (!file_size(names.alp, alp)) return problem = names.alp + " is missing", false;
  if (tib % INDEX_TITLE_RECORD != 0) return problem = names.tib + " holds a part record", false;
  if (!alphabetic_whole(names.alp, bin, problem)) return false;
  int64_t documents = 0;
  if (!logged_documents(folder, documents) || documents > INDEX_MAX_DOCUMENTS)
    return problem = folder + "/" + ERROR_LOG + " does not end with the build's document count", false;
  // Fewer titles than documents are in order, since a document without a word writes no title
  // record; more cannot come from the same build.
  if (tib / INDEX_TITLE_RECORD > documents) return problem = names.tib + " holds more titles than documents", false;
  out.documents = static_cast<uint32_t>(documents);

  std::ifstream in(names.tbl, std::ios::binary);
  std::string line;
  size_t record = 0;
  int64_t previous = 0;
  while (std::getline(in, line)) {
    if (line.empty() || line.back() != '\r') return problem = names.tbl + " has a line without CR LF", false;
    line.pop_back();
    index_table_record parsed;
    // With previous starting at 0 this demands first documents of at least 1 that rise strictly,
    // so every listed file owns at least one document and the subtraction below cannot wrap. A
    // record that carries a description is turned down too.
    if (!index_parse_table_line(line, parsed) || !parsed.description.empty() ||
        parsed.first_document <= previous || parsed.first_document > out.documents)
      return problem = names.tbl + " is damaged at record " + std::to_string(record + 1), false;
    int64_t first = parsed.first_document;
    // The position is compared as well as the path: record i must name listed file i, because
    // callers join the two by index. The size test comes first and guards the subscript.
    if (record >= member_paths.size() || parsed.path != member_paths[record])
      return problem = names.tbl + " does not name its list's files (record " +
                       std::to_string(record + 1) + ")", false;
    if (record == 0 && first != 1) return problem = names.tbl + " does not begin at document 1", false;
    out.first_documents.push_back(static_cast<uint32_t>(first));
    previous = first;
    ++record;
  }
  // The loop catches surplus or misplaced records; this catches a table that ends too early.
  if (record != member_paths.size())
    return problem = names.tbl + " names " + std::to_string(record) + " of its list's " +
                     std::to_string(member_paths.size()) + " files", false;
  // A file's documents reach up to the next file's first one, and the last file's up to the end.
  // First documents 1, 4 and 9 with 10 documents in all give 3, 5 and 11 - 9 = 2.
  for (size_t i = 0; i < record; ++i) {
    uint32_t end = i + 1 < record ? out.first_documents[i + 1] : out.documents + 1;
    out.file_documents.push_back(end - out.first_documents[i]);
  }
  return true;
}
