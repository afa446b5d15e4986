// Drawing the preview's rows and its border.
#include "quarry/preview.h"

#include "quarry/cell_text.h"
#include "quarry/legend_row.h"
#include "quarry/paths.h"
#include "quarry/screen.h"

#include <algorithm>

namespace {

// Preview row: line number, then the text from this column.
constexpr int LINE_NUMBER_WIDTH = 6;
constexpr int PREVIEW_TEXT_COLUMN = 8;
constexpr int PREVIEW_LEAD = 20;  // characters kept before a hit that lies far right
// Lines shown around each hit line, as grep -C2, by a preview of at least
// CONTEXT_FROM_ROWS rows; the 80x25 layout's five show the hit lines alone.
constexpr int CONTEXT_LINES = 2;
constexpr int CONTEXT_FROM_ROWS = 6;
constexpr char CONTEXT_SEPARATOR[] = "--";
constexpr int PREVIEW_PLACE_FROM = 12;  // the preview's border is free from this column

// One preview row: the line number, then the line from a column that lets
// its first mark show, the marks highlighted.
void draw_line(int row, const quarry_line &line, int inside_cols) {
  const int text_width = inside_cols - PREVIEW_TEXT_COLUMN - 1;  // 69 at 80 columns
  quarry_put_text(row, 0, inside_cols, QUARRY_TEXT_ATTR, "");
  quarry_put_text(row, 0, LINE_NUMBER_WIDTH, QUARRY_NUMBER_ATTR,
                  quarry_right_aligned(static_cast<uint64_t>(line.number), LINE_NUMBER_WIDTH));
  int from = 0;
  if (!line.marks.empty()) {
    int first_end = line.marks.front().first + line.marks.front().second;
    if (quarry_cells_of(line.text, 0, std::min(first_end, static_cast<int>(line.text.size()))) > text_width)
      from = line.marks.front().first - PREVIEW_LEAD;
  }
  from = quarry_unit_start(line.text, std::clamp(from, 0, static_cast<int>(line.text.size())));
  quarry_put_text(row, PREVIEW_TEXT_COLUMN, text_width, QUARRY_TEXT_ATTR, line.text.substr(from));
  const int size = static_cast<int>(line.text.size());
  for (const auto &[start, length] : line.marks) {
    if (!kit_utf8_screen()) {
      int a = std::max(start - from, 0), b = std::min(start + length - from, text_width);
      if (b <= a) continue;
      quarry_put_text(row, PREVIEW_TEXT_COLUMN + a, b - a, QUARRY_MARK_ATTR,
                      line.text.substr(static_cast<size_t>(from + a), static_cast<size_t>(b - a)));
      continue;
    }
    // a mark covers the cells of the characters its bytes belong to
    int first = std::clamp(start, from, size), last = std::clamp(start + length, from, size);
    int a = quarry_cells_of(line.text, from, quarry_unit_start(line.text, first));
    int b = std::min(quarry_cells_of(line.text, from, last), text_width);
    for (int c = a; c < b; ++c) window_recolour(row, PREVIEW_TEXT_COLUMN + c, QUARRY_MARK_ATTR);
  }
}

}  // namespace

int quarry_preview_context(int preview_rows) {
  return preview_rows >= CONTEXT_FROM_ROWS ? CONTEXT_LINES : 0;
}

void quarry_draw_preview(const std::vector<quarry_preview_row> &rows, int inside_cols) {
  window_clear(QUARRY_TEXT_ATTR);
  for (size_t r = 0; r < rows.size(); r++) {
    if (rows[r].separator) {
      quarry_put_text(static_cast<int>(r), 0, LINE_NUMBER_WIDTH, QUARRY_NUMBER_ATTR,
                      std::string(LINE_NUMBER_WIDTH - 2, ' ') + CONTEXT_SEPARATOR);
    } else {
      draw_line(static_cast<int>(r), rows[r].line, inside_cols);
    }
  }
}

void quarry_draw_preview_place(const quarry_document *document, const std::vector<quarry_line> &lines,
                               const std::string &folder) {
  std::string place;
  if (document && document->doc.in_table) {
    std::string line = lines.empty() ? "" : ", line " + std::to_string(lines.front().number);
    int width = quarry_border_text_end() - PREVIEW_PLACE_FROM + 1 - 2 - static_cast<int>(line.size());
    std::string file = quarry_fitted_path(quarry_relative_path(document->doc.path, folder), width, "...");
    place = " " + file + line + " ";
  }
  quarry_border_text(PREVIEW_PLACE_FROM, place);
}
