// The query, the look-up and its rows, and the current document's hits and
// lines.
#include "quarry/search.h"

#include "finder/dotted_parts.h"
#include "finder/path_filter.h"
#include "finder/query.h"
#include "finder/rank.h"
#include "finder/text_hits.h"
#include "finder/text_title.h"
#include "format/word_cut.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace {

constexpr int64_t LINE_REACH = TEXT_LINE_REACH;  // bytes shown on each side of a hit

// Hits not found in a text known to have changed before the look for them
// stops: the note is decided, and a text rewritten whole is not searched
// hit by hit.
constexpr size_t UNPLACED_CAP = 64;
// Blocks (text_hits reads 64 KiB at a time there) the scan for held hits
// may read for one drawing of the preview: 1 MiB, a few milliseconds.
constexpr int PREVIEW_HELD_BLOCKS = 16;

}  // namespace

void quarry_sort_rows(quarry_search &search) {
  std::vector<quarry_row> &rows = search.rows;
  if (search.by_relevance) {
    // Equal scores fall back to the document number, so the order is fixed: documents 7, 3 and 9
    // scoring 2, 2 and 5 come out as 9, 3, 7.
    std::stable_sort(rows.begin(), rows.end(), [](const quarry_row &a, const quarry_row &b) {
      return a.score != b.score ? a.score > b.score : a.number < b.number;
    });
  } else {
    std::sort(rows.begin(), rows.end(),
              [](const quarry_row &a, const quarry_row &b) { return a.number < b.number; });
  }
}

namespace {

// TEXT as the query it stands for: the field's words as query_field_words
// cuts them (the last one a prefix while it is being typed), rejoined, and
// the path:GLOB words taken out into GLOBS.
std::string field_query(const std::string &text, bool prefix_last, std::vector<std::string> &globs) {
  std::vector<std::string> words = query_field_words(text, prefix_last);
  globs = path_filter_take(words);
  std::string query;
  for (const std::string &word : words) query += (query.empty() ? "" : " ") + word;
  return query;
}

bool places_hits(const query_node &node) {
  if (node.kind == query_kind::phrase || node.kind == query_kind::near) return true;
  for (const query_node &child : node.children) {
    if (places_hits(child)) return true;
  }
  return false;
}

// Forgets the answer to the query looked up before: rows, entries, hits,
// notes, the problem shown and the placed hits.
void clear_answer(quarry_search &search) {
  search.rows.clear();
  search.entries.clear();
  search.total_hits = 0;
  search.notes.clear();
  search.problem.clear();
  search.placed.reset();
}

}  // namespace

void quarry_look_up(quarry_search &search, const std::string &text, bool prefix_last,
                    const quarry_stop &stop) {
  auto started = std::chrono::steady_clock::now();
  search.query_text = text;
  search.query_prefix = prefix_last;
  std::vector<std::string> globs;
  std::string query = field_query(text, prefix_last, globs);
  search.rows_kept = false;
  if (query.empty()) {
    clear_answer(search);
    search.looked_up = false;
    // path: words alone keep nothing to look up
    std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - started;
    search.milliseconds = took.count();
    return;
  }
  query_parse_result parsed = query_parse(query, search.any);
  if (parsed.problem != query_problem::none) {
    // the list as it was; a mistake is said, an open quote or group is not
    search.rows_kept = true;
    search.problem = parsed.problem == query_problem::wrong ? parsed.message : "";
    return;
  }
  clear_answer(search);
  query_setting setting;
  setting.noise = search.noise;
  setting.noise_path = search.noise_path;
  setting.index_dir = search.index_dir;
  setting.stop = stop;
  setting.memo = search.memo.get();
  // Path patterns need every document's file, which a plain look-up
  // leaves to the rows on screen.
  setting.naming = globs.empty() ? lookup_naming::none : lookup_naming::all;
  search.looked_up = query_check(parsed.tree, setting, search.notes);
  if (search.looked_up) {
    bool placed = places_hits(parsed.tree);
    query_answer answer;
    if (search.set != nullptr) {
      answer = set_search_query(*search.set, parsed.tree, setting, {setting.naming, false, true});
    } else {
      if (placed) setting.marker = quarry_marker(search);
      answer = query_look_up(*search.index, parsed.tree, setting);
    }
    lookup_result &result = answer.result;
    path_filter_documents(globs, result.documents);
    for (const std::string &piece : answer.nothing) search.notes.push_back(query_unheld_note(piece));
    if (!search.dotted_noted) {
      std::vector<index_set *> indexes;
      if (search.set != nullptr) {
        for (set_search_member &member : search.set->members) indexes.push_back(&member.index);
      } else {
        indexes.push_back(search.index);
      }
      for (index_set *index : indexes) {
        if (dotted_parts_known(*index)) continue;
        search.notes.push_back(dotted_parts_missing_note(*index));
        break;
      }
    }
    search.dotted_noted = true;
    std::vector<double> scores = search.set != nullptr ? set_search_scores(*search.set, result)
                                                       : rank_scores(*search.index, result);
    search.rows.reserve(result.documents.size());
    for (size_t i = 0; i < result.documents.size(); i++) {
      const lookup_document &d = result.documents[i];
      search.rows.push_back({d.number, static_cast<uint32_t>(d.hits.size()),
                             static_cast<float>(scores[i])});
      search.total_hits += d.hits.size();
    }
    search.entries = std::move(result.entries);
    if (placed) search.placed = std::make_shared<query_node>(std::move(parsed.tree));
    quarry_sort_rows(search);
  }
  if (search.set != nullptr && !search.set_newer) {
    search.set_newer = set_generation_now(search.index_dir, search.set_name) > search.set->generation;
  }
  // First, so that it stays on the status row whatever notes follow.
  if (search.set_newer) search.notes.insert(search.notes.begin(), QUARRY_SET_NEWER);
  std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - started;
  search.milliseconds = took.count();
}

lookup_document quarry_name(quarry_search &search, uint32_t number) {
  lookup_document document;
  document.number = number;
  if (search.set != nullptr) {
    set_search_name(*search.set, document);
    return document;
  }
  lookup_name(*search.index, document);
  // The row shows the text's own line where the document starts, as
  // wordfind lists it; the stored title when the text cannot be read.
  std::vector<lookup_document> one{std::move(document)};
  text_titles(*search.index, search.index_dir, one);
  return std::move(one.front());
}

std::string quarry_text_path(const quarry_search &search, const lookup_document &document) {
  return text_path(search.index_dir, document.path);
}

struct quarry_text {
  text_reading reading;
  std::vector<lookup_hit> looked;  // the hits as the index holds them
  size_t unplaced = 0;             // hits not found so far
};

std::string quarry_marker(quarry_search &search) {
  if (!search.marker_known) {
    search.marker = lookup_separator_marker(*search.index);
    search.marker_known = true;
  }
  return search.marker;
}

quarry_document quarry_open_document(quarry_search &search, uint32_t number) {
  quarry_document shown;
  shown.doc = quarry_name(search, number);
  // The index that holds the document, its number there, and the marker
  // and build time its text is read with.
  index_set *index = search.index;
  uint32_t in_index = number;
  const std::string *marker = &search.marker;
  int64_t index_time = search.index_time;
  std::string member_marker;
  std::string text_dir = search.index_dir;
  if (search.set != nullptr) {
    set_place place;
    if (!set_search_place(*search.set, number, place)) return shown;
    set_search_member &member = search.set->members[place.member];
    index = &member.index;
    in_index = place.number;
    index_time = member.index_time;
    member_marker = lookup_separator_marker(*index);
    marker = &member_marker;
    text_dir = member.dir;
  } else {
    quarry_marker(search);
  }
  std::vector<index_entry> entries = search.entries;
  std::vector<lookup_hit> hits;
  if (search.placed != nullptr) {
    // the query again over this document alone: its phrases where they stand
    query_setting setting;
    setting.noise = search.noise;
    setting.noise_path = search.noise_path;
    setting.index_dir = text_dir;
    setting.marker = *marker;
    setting.naming = lookup_naming::none;
    std::vector<uint32_t> one{in_index};
    setting.within = &one;
    setting.memo = search.memo.get();
    query_answer answer = query_look_up(*index, *search.placed, setting);
    entries = std::move(answer.result.entries);
    if (!answer.result.documents.empty()) hits = std::move(answer.result.documents.front().hits);
  } else if (search.set != nullptr) {
    hits = set_search_document_hits(*search.set, number);
  } else {
    hits = lookup_document_hits(*search.index, entries, number);
  }
  for (const lookup_hit &h : hits) {
    // the word's length in the text: "@^@" stands for DOCSTRT; a phrase
    // is marked whole
    std::string_view word = index_word_of_entry(entries[h.word].word);
    shown.hits.push_back({h.position, -1, h.span > 0 ? h.span : static_cast<uint32_t>(word.size())});
  }
  if (!shown.doc.in_table) return shown;
  index_table_place place;
  if (index_table_find(*index, in_index, place)) {
    // The last file's documents run to the index's last: it holds others
    // when this is not its first or a document starts after this one.
    shown.shares_file = place.next_first == INT64_MAX
                            ? in_index > place.record.first_document ||
                                  lookup_document_start(*index, in_index + 1) >= 0
                            : place.next_first - place.record.first_document > 1;
  }
  shown.start = lookup_document_start(*index, in_index);
  shown.path = quarry_text_path(search, shown.doc);
  // Only the entries this document holds are looked for in its text.
  std::vector<std::string> words(entries.size());
  for (const lookup_hit &h : hits) {
    if (words[h.word].empty()) words[h.word] = entries[h.word].word;
  }
  auto text = std::make_shared<quarry_text>();
  std::string error;
  if (!text->reading.open(shown.path, *marker, words, error)) return shown;
  shown.readable = true;
  shown.changed = text_newer_than_index(text->reading.file(), index_time);
  text->looked = std::move(hits);
  shown.text = std::move(text);
  return shown;
}

bool quarry_place_hits(quarry_document &document, size_t upto, const quarry_stop &stop) {
  quarry_text *text = document.text.get();
  upto = std::min(upto, document.hits.size());
  if (text == nullptr) {
    document.placed = std::max(document.placed, upto);
    return true;
  }
  text->reading.hits().stop_when(stop);
  while (document.placed < upto) {
    const lookup_hit &hit = text->looked[document.placed];
    // A text known to have changed is not read through for held hits, nor
    // searched on for every hit once enough were missing.
    bool give_up = document.changed && (hit.position == INDEX_POSITION_HELD ||
                                        text->unplaced >= UNPLACED_CAP);
    int64_t offset = hit.offset >= 0 ? hit.offset : give_up ? -1 : text->reading.hits().place(hit);
    if (text->reading.hits().stopped()) return false;
    document.hits[document.placed].offset = offset;
    if (offset < 0) {
      document.changed = true;
      text->unplaced++;
    }
    document.placed++;
  }
  return true;
}

// The bytes of TEXT from AT that a hit's word of LETTERS letters covers:
// a UTF-8 character counts as the letters it is read as (u for \u00FC, ss
// for \u00DF), any other byte as one, so the mark covers the original
// characters; past the end of TEXT every letter counts as a byte.
static int hit_bytes(std::string_view text, size_t at, uint32_t letters) {
  size_t i = at;
  uint32_t got = 0;
  const auto *p = reinterpret_cast<const unsigned char *>(text.data());
  while (i < text.size() && got < letters) {
    uint32_t cp = 0;
    int n = p[i] < 0x80 ? 0 : word_cut_utf8_sequence(p + i, static_cast<int>(text.size() - i), &cp);
    if (n <= 0) {
      ++got;
      ++i;
      continue;
    }
    got += static_cast<uint32_t>(word_cut_utf8_text(text.substr(i, static_cast<size_t>(n))).size());
    i += static_cast<size_t>(n);
  }
  return static_cast<int>(i - at) + static_cast<int>(letters > got ? letters - got : 0);
}

std::vector<quarry_line> quarry_hit_lines(quarry_document &document, int max,
                                          const quarry_stop &stop, bool &interrupted) {
  interrupted = false;
  std::vector<quarry_line> lines;
  if (!document.readable || document.text == nullptr || max <= 0) return lines;
  text_reading &text = document.text->reading;
  // The scan for held hits reads on from INDEX_POSITION_HELD; the preview
  // lets it read a bounded stretch per drawing.
  bool by_key = false;
  int held_blocks = PREVIEW_HELD_BLOCKS;
  quarry_stop bounded = [&] {
    if (stop && stop()) {
      by_key = true;
      return true;
    }
    return --held_blocks < 0;
  };
  int64_t line_end = -1;  // end of the last line taken
  for (size_t i = 0; i < document.hits.size(); i++) {
    // Hits past the last line taken are looked for only while lines are
    // wanted.
    bool inside = !lines.empty() && document.hits[i].position != INDEX_POSITION_HELD &&
                  document.hits[i].position < line_end;
    if (!inside && static_cast<int>(lines.size()) == max) break;
    if (document.placed <= i && !quarry_place_hits(document, i + 1, bounded)) {
      if (by_key) {
        interrupted = true;
        return lines;
      }
      break;  // the held hits beyond the preview's reading are left to the document view
    }
    const quarry_hit &hit = document.hits[i];
    if (hit.offset < 0) {
      if (document.changed && document.text->unplaced >= UNPLACED_CAP) break;
      continue;
    }
    if (hit.offset < line_end && !lines.empty()) {
      quarry_line &last = lines.back();
      int64_t at = hit.offset - (line_end - static_cast<int64_t>(last.text.size()));
      if (at >= 0)
        last.marks.push_back({static_cast<int>(at), hit_bytes(last.text, static_cast<size_t>(at), hit.length)});
      continue;
    }
    if (static_cast<int>(lines.size()) == max) break;
    quarry_line line;
    int64_t start = 0;
    if (!text_line_stretch(text.stream(), hit.offset, LINE_REACH, LINE_REACH + hit.length, line.text,
                           start)) {
      continue;
    }
    line.number = text.lines().line_of(start, stop);
    if (text.lines().stopped()) {
      interrupted = true;
      return lines;
    }
    auto anchor = static_cast<size_t>(hit.offset - start);
    line.marks.push_back({static_cast<int>(anchor), hit_bytes(line.text, anchor, hit.length)});
    line.offset = hit.offset;
    line_end = start + static_cast<int64_t>(line.text.size());
    lines.push_back(std::move(line));
  }
  return lines;
}

std::vector<quarry_line> quarry_hit_lines(quarry_document &document, int max) {
  bool interrupted = false;
  return quarry_hit_lines(document, max, {}, interrupted);
}

int quarry_hit_bytes(quarry_document &document, const quarry_hit &hit) {
  const int letters = static_cast<int>(hit.length);
  if (document.text == nullptr || hit.offset < 0) return letters;
  std::FILE *text = document.text->reading.stream();
  // A letter is read from at most one character of four bytes.
  std::string bytes(static_cast<size_t>(letters) * 4, '\0');
  if (std::fseek(text, static_cast<long>(hit.offset), SEEK_SET) != 0) return letters;
  bytes.resize(std::fread(bytes.data(), 1, bytes.size(), text));
  return hit_bytes(bytes, 0, hit.length);
}
