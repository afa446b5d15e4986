// The run list's entries and a group's line.
#include "indexer/merge/run_list.h"

#include "indexer/text_format.h"

#include <climits>
#include <cstdlib>

namespace {

// Parses run-list lines into entries, gathers groups with summed counts and checksums, and formats
// a merged run's line in the layout the parser reads.
constexpr int RUN_LIST_FIELDS_SKIPPED = 5;  // fields 1-5 of a run-list line are not read

}  // namespace

long add_line_count(long total, long count) {
  long sum;
  if (!__builtin_add_overflow(total, count, &sum)) return sum;
  // Overflow needs two operands of one sign, so the sign of count picks the limit.
  return count > 0 ? LONG_MAX : LONG_MIN;
}

void parse_run_list_line(std::string_view line, run_list_entry &entry) {
  size_t at = 0;
  for (int i = 0; i < RUN_LIST_FIELDS_SKIPPED; ++i) next_field(line, at);
  std::string count(next_field(line, at));
  std::string checksum(next_field(line, at));
  entry.run_name.assign(next_field(line, at));
  entry.line_count = std::strtol(count.c_str(), nullptr, 10);
  entry.checksum = std::strtod(checksum.c_str(), nullptr);
}

group_totals read_run_list_group(block_line_reader &reader, std::vector<run_list_entry> &entries) {
  group_totals group;
  std::string_view line;
  run_list_entry entry;
  // The size is tested first, so a full group leaves the following line unread for the next call.
  while (group.size < MERGE_FAN_IN && reader.read(line)) {
    parse_run_list_line(line, entry);
    group.checksum += entry.checksum;
    group.line_total = add_line_count(group.line_total, entry.line_count);
    entries.push_back(entry);
    ++group.size;
  }
  return group;
}

std::string group_run_name(size_t number, const char *letters) {
  return format_text("%08x.%s", static_cast<unsigned>(number), letters);
}

std::string group_list_line(long line_total, double checksum, const std::string &name) {
  // The star and four zero groups fill the five skipped fields, which puts count, checksum and
  // name in fields 6 to 8.
  return format_text("* 000 000 000 000 %06ld %.15g %s\r\n", line_total, checksum, name.c_str());
}
