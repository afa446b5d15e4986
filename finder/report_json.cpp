// wordfind's listing as JSON Lines.
#include "finder/report_json.h"

#include "finder/text_hits.h"

#include <nlohmann/json.hpp>

#include <string>

namespace {

using json = nlohmann::ordered_json;

// Zero and negative values both count as unknown: 12 stays 12, while 0 or -1 becomes null.
json known(int64_t value) { return value > 0 ? json(value) : json(nullptr); }

}  // namespace

namespace {

void print_json(std::FILE *out, std::FILE *err, const lookup_result &result,
                const report_options &options, const std::vector<double> &scores,
                report_listing &listing) {
  size_t index = 0;
  listing.each_document(err, result, [&](const lookup_document &document,
                                         const std::vector<report_hit_line> *lines,
                                         bool read) {
    json object;
    // ordered_json keeps insertion order, so the order of these assignments is the key order of
    // the output.
    object["number"] = document.number;
    object["file"] = document.in_table
                         ? json(text_path(options.index_dir, document.path))
                         : json(nullptr);
    object["hits"] = document.hits.size();
    object["title"] = document.title;
    // The score is picked by position in the result, not by document number, so this relies on the
    // callback running once per document in result order.
    if (!scores.empty()) object["score"] = scores[index];
    if (lines != nullptr) {
      json hits = json::array();
      for (const report_hit_line &line : *lines) {
        // A braced list of pairs that each start with a string becomes a JSON object, not an
        // array.
        hits.push_back({{"line", known(line.number)},
                        {"column", known(line.column)},
                        {"position", line.position},
                        {"word", line.word},
                        {"text", read ? json(line.text) : json(nullptr)}});
      }
      object["lines"] = std::move(hits);
    }
    index++;
    // Indent -1 keeps the object on one line, and newlines inside strings are escaped; without the
    // replace handler, dump would throw on invalid UTF-8.
    std::string text = object.dump(-1, ' ', options.visible_out, json::error_handler_t::replace);
    text += '\n';
    std::fwrite(text.data(), 1, text.size(), out);
  });
}

}  // namespace

void report_print_json(std::FILE *out, std::FILE *err, const lookup_result &result,
                       const report_options &options, const std::vector<double> &scores) {
  report_listing listing(result, options);
  print_json(out, err, result, options, scores, listing);
}

void report_print_json(std::FILE *out, std::FILE *err, const lookup_result &part,
                       const report_options &options, report_listing &listing) {
  // Empty scores leave out the key, so index restarting at 0 for each part does no harm.
  print_json(out, err, part, options, {}, listing);
}
