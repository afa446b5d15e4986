// Fuzz target: wordfind's readers of the alphabetic, binary, title and table
// files over damaged files, and the look-ups and listing (TAB and JSON)
// over them. A damaged file may be refused only by index_error; whatever
// the files hold, no read may go astray and no title breaks the JSON. Also
// the line parsers alone over every line of the input, and hits placed in
// an arbitrary text (text_hits) with their lines.
//
// Input: parts separated by "\n~~\n": the .ALP, .BIN, .TIB and .tbl files
// of index IDX, the words looked up (white-space separated, as typed: a
// trailing '*' asks for a prefix) and a text file to place hits in.
// Missing parts are empty files.
#include "finder/index_files.h"
#include "finder/lookup.h"
#include "finder/report.h"
#include "finder/report_json.h"
#include "finder/text_hits.h"
#include "fuzz/fuzz_support.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr size_t MAX_QUERIES = 4;
constexpr uint32_t NO_SUCH_DOCUMENT = 0x10000;

bool is_white(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

std::vector<std::string> words_of(std::string_view text) {
  std::vector<std::string> words;
  size_t at = 0;
  while (at < text.size() && words.size() < MAX_QUERIES) {
    while (at < text.size() && is_white(text[at])) ++at;
    size_t start = at;
    while (at < text.size() && !is_white(text[at])) ++at;
    if (at > start) words.emplace_back(text.substr(start, at - start));
  }
  return words;
}

// The parsers alone over every line of PART (CR LF or LF ended).
void parse_lines(std::string_view part) {
  for (std::string_view line : fuzz_split(part, "\n")) {
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    index_entry entry;
    if (index_parse_entry(line, entry))
      fuzz_check(!entry.word.empty() && entry.offset >= 0 && entry.count >= 0, "parsed entry");
    index_table_record record;
    index_parse_table_line(line, record);
    index_title_text(line);
    for (const lookup_query &q : lookup_cut(line))
      fuzz_check(q.key.size() <= 19, "a piece longer than a word");
  }
}

void look_up(index_set &index, std::string_view typed, std::FILE *sink) {
  std::vector<lookup_term> terms;
  for (const std::string &w : words_of(typed)) {
    lookup_term term = lookup_cut(w);
    if (!term.empty()) terms.push_back(term);
  }
  if (terms.empty()) terms.push_back({lookup_query{"", true}});
  for (lookup_mode mode : {lookup_mode::all, lookup_mode::any}) {
    lookup_result result = lookup_run_terms(index, terms, mode);
    for (size_t i = 1; i < result.documents.size(); ++i)
      fuzz_check(result.documents[i - 1].number < result.documents[i].number,
                 "documents not ascending");
    report_print(sink, sink, result, report_options{});
    // titles of any bytes made into JSON
    report_print_json(sink, sink, result, report_options{}, {});
  }
  // Walk the whole alphabetic index, with the postings of every entry.
  int64_t at = index_find(index, "");
  while (at < index.alp.size) {
    index_entry entry;
    int64_t next = 0;
    index_entry_at(index, at, entry, next);
    fuzz_check(next > at, "entry walk does not advance");
    index_postings(index, entry);
    at = next;
  }
  // Walk the table in order.
  for (int64_t offset = 0; offset < index.tbl.size;) {
    index_table_place place;
    index_table_at(index, offset, place);
    fuzz_check(place.next_offset > offset, "table walk does not advance");
    offset = place.next_offset;
  }
  for (uint32_t document : {0u, 1u, 2u, 65535u, NO_SUCH_DOCUMENT}) {
    index_table_place place;
    index_table_find(index, document, place);
    int64_t title = lookup_title_record(index, document);
    if (title >= 0) {
      std::string bytes;
      index_title_record(index, title, bytes);
      fuzz_check(bytes.size() == static_cast<size_t>(INDEX_TITLE_RECORD), "title record size");
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  fuzz_enter_temp_dir("finder");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  std::vector<std::string_view> parts =
      fuzz_split(std::string_view(reinterpret_cast<const char *>(data), size), "\n~~\n");
  parts.resize(6);
  for (std::string_view part : parts) parse_lines(part);

  index_names names = index_file_names("", "IDX");
  fuzz_check(names.tbl == "IDX.tbl", "table file name");
  fuzz_write_file(names.alp.c_str(), parts[0]);
  fuzz_write_file(names.bin.c_str(), parts[1]);
  fuzz_write_file(names.tib.c_str(), parts[2]);
  fuzz_write_file(names.tbl.c_str(), parts[3]);

  std::FILE *sink = std::fopen("/dev/null", "w");
  index_set index;
  try {
    index_open(index, names);
    look_up(index, parts[4], sink);
  } catch (const index_error &) {
    // a damaged index, refused as it should be
  }
  index_close(index);

  std::string text(parts[5]);
  if (!text.empty()) {
    std::FILE *stream = fmemopen(text.data(), text.size(), "rb");
    const std::vector<std::string> words{"@^@", "A", "", "THE"};
    for (int64_t size : {static_cast<int64_t>(text.size()), int64_t{-1}}) {
      text_hits hits(stream, size, "###", words);
      uint32_t middle = static_cast<uint32_t>(text.size() / 2) / INDEX_POSITION_UNIT * INDEX_POSITION_UNIT;
      for (uint32_t position : {0u, middle, static_cast<uint32_t>(text.size()), 0xfffffff0u,
                                INDEX_POSITION_HELD})
        for (uint32_t word = 0; word <= words.size(); word++) {
          int64_t at = hits.place({position, word, 0});
          if (at >= 0) {
            fuzz_check(at < static_cast<int64_t>(text.size()), "a hit placed past the text");
            text_line_at(stream, at);
          }
        }
    }
    std::fclose(stream);
  }
  std::fclose(sink);
  return 0;
}
