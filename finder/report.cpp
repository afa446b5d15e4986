// Document lines, hit lines, file lines, editor lines and browse commands.
#include "finder/report.h"

#include "finder/text_hits.h"

#include <algorithm>
#include <cstdint>
#include <unordered_set>
#include <vector>

namespace {

constexpr const char UNKNOWN_PATH[] = "?";
constexpr const char UNKNOWN_LINE[] = "?";

// TEXT as it is to be printed on a stream that VISIBLE says is a terminal.
std::string shown(const std::string &text, bool visible, const report_options &options) {
  return visible ? report_visible(text, options.utf8) : text;
}

// The text file of the documents printed, kept open with its line counter
// and the places of its hits while they follow one another in it
// (documents in order come from a file together, their hits ascending).
class text_cache {
 public:
  text_cache(const lookup_result &result, const report_options &options)
      : result_(result), options_(options) {}
  text_cache(const text_cache &) = delete;
  text_cache &operator=(const text_cache &) = delete;

  // Opens the text of DOCUMENT unless it is open; false when the table
  // names no file or it cannot be read (with a note on ERR for each
  // document).
  bool open(std::FILE *err, const lookup_document &document) {
    if (!document.in_table) return false;
    std::string path = text_path(options_.index_dir, document.path);
    const report_source &source = report_source_of(options_, document.number, own_);
    if (text_.is_open() && path == text_.path() && &source == source_) return true;
    std::string error;
    source_ = &source;
    if (!text_.open(path, source.marker, result_.words, error)) {
      std::fprintf(err, "wordfind: %s: cannot read the text file: %s\n",
                   shown(path, options_.visible_err, options_).c_str(), error.c_str());
      return false;
    }
    return true;
  }

  // Where each hit of DOCUMENT (its text open) stands: the offset of its
  // word, -1 when the text does not hold it there. True when the text is
  // as it was indexed as far as these hits show: no hit missing and the
  // text not modified after the index.
  bool place(const lookup_document &document, std::vector<int64_t> &offsets) {
    return text_.place_all(document.hits, source_->index_time, offsets);
  }

  // The note on ERR that the open text changed since it was indexed, once
  // for each text however many of its documents show it.
  void note_changed(std::FILE *err) {
    if (!noted_.insert(text_.path()).second) return;
    std::fprintf(err, "wordfind: %s: %s\n",
                 shown(text_.path(), options_.visible_err, options_).c_str(), REPORT_TEXT_CHANGED);
  }

  text_reading &text() { return text_; }

 private:
  const lookup_result &result_;
  const report_options &options_;
  report_source own_;                      // OPTIONS' own marker and build time
  const report_source *source_ = nullptr;  // those the open text is read with
  text_reading text_;
  std::unordered_set<std::string> noted_;  // the texts noted as changed
};

std::string line_number_text(int64_t number) {
  return number > 0 ? std::to_string(number) : std::string(UNKNOWN_LINE);
}

// The hit lines of DOCUMENT: every hit its text shows where the index puts
// it, with the note when the text changed since it was indexed. False when
// the table names no file or its text cannot be read (a note on ERR), LINES
// then holding every hit with its position and word only.
bool document_lines(std::FILE *err, const lookup_result &result, const lookup_document &document,
                    text_cache &texts, std::vector<report_hit_line> &lines) {
  lines.clear();
  if (!texts.open(err, document)) {
    for (const lookup_hit &hit : document.hits) {
      lines.push_back({hit.position, result.words[hit.word], -1, -1, ""});
    }
    return false;
  }
  std::vector<int64_t> offsets;
  if (!texts.place(document, offsets)) texts.note_changed(err);
  std::vector<int64_t> numbers, columns;
  texts.text().number_all(offsets, numbers, columns);
  for (size_t i = 0; i < document.hits.size(); i++) {
    if (offsets[i] < 0) continue;
    const lookup_hit &hit = document.hits[i];
    lines.push_back({hit.position, result.words[hit.word], numbers[i], columns[i],
                     text_line_at(texts.text().stream(), offsets[i])});
  }
  return true;
}

void print_hits(std::FILE *out, std::FILE *err, const lookup_result &result,
                const lookup_document &document, const report_options &options,
                text_cache &texts) {
  std::vector<report_hit_line> lines;
  bool read = document_lines(err, result, document, texts, lines);
  for (const report_hit_line &line : lines) {
    if (!read) {
      std::fprintf(out, "\t%u\t%s\t%s\n", line.position, UNKNOWN_LINE,
                   shown(line.word, options.visible_out, options).c_str());
      continue;
    }
    std::fprintf(out, "\t%u\t%s\t%s\t%s\n", line.position, line_number_text(line.number).c_str(),
                 shown(line.word, options.visible_out, options).c_str(),
                 shown(line.text, options.visible_out, options).c_str());
  }
}

}  // namespace

const report_source &report_source_of(const report_options &options, uint32_t document,
                                      report_source &own) {
  if (options.sources.empty()) {
    own.marker = options.marker;
    own.index_time = options.index_time;
    return own;
  }
  auto after = std::upper_bound(options.sources.begin(), options.sources.end(), document,
                                [](uint32_t number, const report_source &source) {
                                  return number <= source.first;
                                });
  return after == options.sources.begin() ? options.sources.front() : *(after - 1);
}

void report_print_browse(std::FILE *out, std::FILE *err, const lookup_result &result,
                         const report_options &options) {
  text_cache texts(result, options);
  std::vector<int64_t> offsets;
  for (const lookup_document &document : result.documents) {
    if (!document.in_table) {
      std::fprintf(err, "wordfind: document %u: the table names no file for it\n",
                   document.number);
      continue;
    }
    if (document.hits.empty()) continue;
    std::string path = escape_operand_path(text_path(options.index_dir, document.path));
    // At the first hit the text shows where the index puts it.
    size_t first = 0;
    int64_t number = -1;
    if (texts.open(err, document)) {
      if (!texts.place(document, offsets)) texts.note_changed(err);
      while (first < offsets.size() && offsets[first] < 0) first++;
      if (first < offsets.size()) {
        number = texts.text().lines().line_of(offsets[first]);
      } else {
        first = 0;
      }
    }
    const lookup_hit &hit = document.hits[first];
    std::string word(index_word_of_entry(result.words[hit.word]));
    std::string command = "browse ";
    if (number > 0) {
      command += '+';
      command += std::to_string(number);
      command += ' ';
    }
    command += "-p " + escape_shell_word(word) + " " + escape_shell_word(path);
    std::fprintf(out, "%s\n", shown(command, options.visible_out, options).c_str());
  }
}

struct report_listing::state {
  state(const lookup_result &result, const report_options &options)
      : result(result), options(options), texts(result, options) {}

  const lookup_result &result;
  const report_options &options;
  text_cache texts;
};

report_listing::report_listing(const lookup_result &result, const report_options &options)
    : state_(std::make_unique<state>(result, options)) {}

report_listing::~report_listing() = default;

void report_listing::print(std::FILE *out, std::FILE *err, const lookup_result &part) {
  const report_options &options = state_->options;
  for (const lookup_document &document : part.documents) {
    std::string path = document.in_table ? text_path(options.index_dir, document.path)
                                         : std::string(UNKNOWN_PATH);
    std::fprintf(out, "%u\t%s\t%zu\t%s\n", document.number,
                 shown(path, options.visible_out, options).c_str(), document.hits.size(),
                 shown(document.title, options.visible_out, options).c_str());
    if (options.show_lines) print_hits(out, err, state_->result, document, options, state_->texts);
  }
}

void report_listing::each_document(std::FILE *err, const lookup_result &part,
                                   const report_document_visit &visit) {
  const report_options &options = state_->options;
  std::vector<report_hit_line> lines;
  for (const lookup_document &document : part.documents) {
    bool read = false;
    if (options.show_lines) {
      read = document_lines(err, state_->result, document, state_->texts, lines);
    }
    visit(document, options.show_lines ? &lines : nullptr, read);
  }
}

void report_print(std::FILE *out, std::FILE *err, const lookup_result &result,
                  const report_options &options) {
  report_listing(result, options).print(out, err, result);
}

void report_each_document(std::FILE *err, const lookup_result &result,
                          const report_options &options, const report_document_visit &visit) {
  report_listing(result, options).each_document(err, result, visit);
}

void report_print_files(std::FILE *out, const lookup_result &result,
                        const report_options &options) {
  std::unordered_set<std::string> printed;
  for (const lookup_document &document : result.documents) {
    if (!document.in_table) continue;
    std::string path = text_path(options.index_dir, document.path);
    if (!printed.insert(path).second) continue;
    std::fprintf(out, "%s\n", shown(path, options.visible_out, options).c_str());
  }
}

void report_print_vimgrep(std::FILE *out, std::FILE *err, const lookup_result &result,
                          const report_options &options) {
  report_options with_lines = options;
  with_lines.show_lines = true;
  report_each_document(err, result, with_lines,
                       [&](const lookup_document &document,
                           const std::vector<report_hit_line> *lines, bool read) {
    if (!read) return;
    // In the order they stand in the text (hits of one stretch of the
    // index's positions come by word).
    std::vector<report_hit_line> in_order(*lines);
    std::stable_sort(in_order.begin(), in_order.end(), [](const auto &a, const auto &b) {
      return a.number != b.number ? a.number < b.number : a.column < b.column;
    });
    std::string path = shown(text_path(options.index_dir, document.path),
                             options.visible_out, options);
    for (const report_hit_line &line : in_order) {
      if (line.number <= 0) continue;
      std::fprintf(out, "%s:%lld:%lld:%s\n", path.c_str(), static_cast<long long>(line.number),
                   static_cast<long long>(line.column),
                   shown(line.text, options.visible_out, options).c_str());
    }
  });
}
