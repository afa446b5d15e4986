// The final pass merged in parts on workers.
#include "indexer/merge/final_parts.h"

#include "format/alp_line.h"
#include "format/fd_io.h"
#include "format/index_format.h"
#include "format/text_bytes.h"
#include "indexer/build_files.h"
#include "indexer/build_state.h"
#include "indexer/index_files.h"
#include "indexer/index_writer.h"
#include "indexer/jobs.h"
#include "indexer/journal.h"
#include "indexer/key_split.h"
#include "indexer/line_order.h"
#include "indexer/line_reader.h"
#include "indexer/merge/group_merge.h"
#include "indexer/merge/part_io.h"
#include "indexer/ordered_work.h"
#include "indexer/text_format.h"

#include <fcntl.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

namespace {

constexpr int PARTS_PER_JOB = 2;               // parts per worker, taken as each is done

// One part of the final pass: its keys, and what its merge found.
struct final_part {
  // given
  int index = 0;
  const std::string *low = nullptr;   // its lines sort at or after this key (nullptr: all)
  const std::string *high = nullptr;  // and before this one (nullptr: all)
  // found
  bool sound = false;       // every read and write done, every line in order
  uint64_t postings = 0;
  uint64_t checksum = 0;
  std::string first_word;   // of its first entry
  std::string last_word;    // of its last entry
  std::vector<int> used_up; // the runs whose ranges it used up, in that order
  index_piece alp;
  index_piece bin;
};

// The index writer's work for one part: entries with offsets from the
// part's beginning, postings as they come.
class part_index_sink final : public merge_sink {
 public:
  explicit part_index_sink(final_part &part) : part_(part) {}

  void put_line(std::string_view line) override { put_keyed(line_key_of(line)); }

  // Each line is compared with the one before it (still valid: see
  // range_line_source), the first with the part's lower key and the last
  // with its upper key: the merge of runs in order is in order.
  void put_keyed(const line_key &key) {
    std::string_view line = key.line;
    if (seen_) {
      if (line_key_before(key, previous_, false)) in_order_ = false;
    } else {
      seen_ = true;
      if (part_.low != nullptr && line < *part_.low) in_order_ = false;
    }
    previous_ = key;
    std::string_view word;
    uint32_t posting = 0;
    if (!index_line_fields(line, word, posting)) return;
    if (!in_entry_) {
      part_.first_word.assign(word);
      start_entry(word);
      in_entry_ = true;
    } else if (word != word_) {
      end_entry();
      start_entry(word);
    }
    index_put_posting(posting, reinterpret_cast<unsigned char *>(part_.bin.room(INDEX_POSTING_BYTES)));
    part_.bin.added(INDEX_POSTING_BYTES);
    ++count_;
    ++part_.postings;
  }

  // False when the lines were not in order.
  bool finish() {
    if (seen_ && part_.high != nullptr && previous_.line >= *part_.high) in_order_ = false;
    if (in_entry_) {
      end_entry();
      part_.last_word = word_;
    }
    return in_order_;
  }

 private:
  void start_entry(std::string_view word) {
    word_.assign(word);
    part_.alp.add(word.data(), word.size());
    char *text = part_.alp.room(INDEX_ALP_AFTER_WORD_ROOM);
    part_.alp.added(index_alp_put_after_word(
        word.size(), static_cast<long>(INDEX_POSTING_BYTES * part_.postings), text));
    count_ = 0;
  }

  void end_entry() {
    char *text = part_.alp.room(INDEX_ALP_NUMBER_ROOM);
    part_.alp.added(index_alp_put_count(count_, text));
  }

  final_part &part_;
  line_key previous_ = {0, 0, {}};  // of the line passed on last
  bool seen_ = false;      // a line was passed on
  bool in_order_ = true;
  std::string word_;  // of the open entry
  bool in_entry_ = false;
  long count_ = 0;    // postings of the open entry
};

// Merges PART's byte range of every run of EXTENTS; the first part writes
// into ALP and BIN themselves.
void merge_final_part(final_part &part, const std::vector<run_extent> &extents, int alp,
                      int bin) {
  range_line_source sources[MERGE_FAN_IN];
  range_line_source *pointers[MERGE_FAN_IN];
  int count = 0;
  int run = 0;
  for (const run_extent &extent : extents) {
    int index = run++;
    uint64_t begin = extent.begin, end = extent.end;
    if ((part.low != nullptr && !run_extent_lower_bound(extent, *part.low, begin)) ||
        (part.high != nullptr && !run_extent_lower_bound(extent, *part.high, end)))
      return;
    if (begin >= end) continue;
    if (!sources[count].start(extent.fd, begin, end)) return;
    sources[count].note_used_up_in(&part.used_up, index);
    pointers[count] = &sources[count];
    ++count;
  }
  unsigned number = 2 * static_cast<unsigned>(part.index);
  if (!part.alp.start(part.index == 0 ? alp : -1, number) ||
      !part.bin.start(part.index == 0 ? bin : -1, number + 1))
    return;
  part_index_sink sink(part);
  part.checksum = static_cast<uint64_t>(merge_heads(pointers, count, sink).checksum);
  bool in_order = sink.finish();
  if (part.index == 0) {
    part.alp.finish_in_place();
    part.bin.finish_in_place();
  }
  bool sound = in_order && !part.alp.failed() && !part.bin.failed();
  for (int i = 0; i < count; ++i) sound = sound && sources[i].sound();
  part.sound = sound;
}

// The runs of the final group, opened without journal entries: the
// journal shows their streams once the pass is issued.
struct final_runs {
  std::vector<FILE *> streams;
  std::vector<run_extent> extents;
  ~final_runs() {
    for (FILE *stream : streams)
      if (stream != nullptr) std::fclose(stream);
  }
};

// What the parts wrote, put together: the pieces copied to their places in
// ALP and BIN. False when the parts do not give the sequential pass's bytes
// or a write failed; IN_CHECKSUM is the group's.
bool assemble_final_parts(std::vector<final_part> &parts, double in_checksum, int alp, int bin) {
  uint64_t postings = 0, checksum = 0;
  const std::string *last_word = nullptr;  // of the last entry before the part
  std::vector<uint64_t> bin_base, alp_base;
  uint64_t alp_size = 0;
  for (final_part &part : parts) {
    if (!part.sound) return false;
    // the first entry would continue the one before it: the sequential
    // writer makes one entry of the two
    if (part.postings > 0) {
      if (last_word != nullptr && *last_word == part.first_word) return false;
      last_word = &part.last_word;
    }
    bin_base.push_back(INDEX_POSTING_BYTES * postings);
    alp_base.push_back(alp_size);
    postings += part.postings;
    checksum += part.checksum;
    alp_size += part.alp.size();
  }
  if (static_cast<double>(checksum) != in_checksum) return false;
  // offsets are 32-bit numbers
  if (INDEX_POSTING_BYTES * postings > static_cast<uint64_t>(INT32_MAX)) return false;
  if (postings == 0) {  // no entry: the count that ends none
    char text[INDEX_ALP_NUMBER_ROOM];
    return pwrite_fully(alp, text, index_alp_put_count(0, text), 0);
  }
  // The two files in parallel: the system takes the writes of one file one
  // after another.
  const int pieces = static_cast<int>(parts.size()) - 1;
  std::vector<char> copied(2 * static_cast<size_t>(pieces), 0);
  // The files at their full sizes first: the system then writes the
  // pieces without finding room for each.
  (void)fallocate(bin, 0, 0, static_cast<off_t>(INDEX_POSTING_BYTES * postings));
  (void)fallocate(alp, 0, 0, static_cast<off_t>(alp_size));
  parallel_for(build_jobs(), 2 * static_cast<size_t>(pieces), [&](size_t task) {
    size_t p = task % static_cast<size_t>(pieces) + 1;
    copied[task] =
        task < static_cast<size_t>(pieces) ? parts[p].bin.copy_to(bin, bin_base[p], false, 0)
                      : parts[p].alp.copy_to(alp, alp_base[p], true, static_cast<uint32_t>(bin_base[p]));
  });
  for (char done : copied)
    if (!done) return false;
  return true;
}

// The order the runs were used up in, as the parts' merges used them: a run
// without lines first (its empty line sorts before every other, and it has
// no other), in list order; then every other run where the last part that
// read lines of it used it up.
std::vector<size_t> used_up_order(const std::vector<final_part> &parts, size_t runs) {
  std::vector<int> last_part(runs, -1);
  for (const final_part &part : parts)
    for (int run : part.used_up) last_part[static_cast<size_t>(run)] = part.index;
  std::vector<size_t> order;
  for (size_t run = 0; run < runs; ++run)
    if (last_part[run] < 0) order.push_back(run);
  for (const final_part &part : parts)
    for (int run : part.used_up)
      if (last_part[static_cast<size_t>(run)] == part.index) order.push_back(static_cast<size_t>(run));
  return order;
}

}  // namespace

bool final_parts_may_serve(const std::vector<run_list_entry> &entries, const char *alp,
                           const char *bin) {
  std::set<std::string> names;
  for (const run_list_entry &entry : entries)
    if (!is_run_file_of_build(entry.run_name) || !names.insert(entry.run_name).second) return false;
  return alp != nullptr && bin != nullptr && is_ascii_alnum(static_cast<unsigned char>(alp[0])) &&
         is_ascii_alnum(static_cast<unsigned char>(bin[0]));
}

bool merge_final_in_parts(const std::vector<run_list_entry> &entries, const group_totals &totals,
                          const char *alp, const char *bin, const std::function<void()> &list_group) {

  final_runs runs;
  for (const run_list_entry &entry : entries) {
    FILE *stream = open_regular_stream(entry.run_name.c_str(), "rb");
    if (stream == nullptr) return false;
    runs.streams.push_back(stream);
    run_extent extent;
    if (!run_extent_of(fileno(stream), extent)) return false;
    runs.extents.push_back(extent);
  }

  FILE *alpha = open_index_file_unjournalled(alp, "wb");
  FILE *binary = open_index_file_unjournalled(bin, "wb");
  auto drop = [&] {
    if (alpha != nullptr) std::fclose(alpha);
    if (binary != nullptr) std::fclose(binary);
    return false;
  };
  if (alpha == nullptr || binary == nullptr) return drop();
  std::vector<std::string> keys;
  if (!choose_split_keys(runs.extents, PARTS_PER_JOB * build_jobs(), keys)) return drop();
  std::vector<final_part> parts(keys.size() + 1);
  for (size_t p = 0; p < parts.size(); ++p) {
    parts[p].index = static_cast<int>(p);
    parts[p].low = p > 0 ? &keys[p - 1] : nullptr;
    parts[p].high = p < keys.size() ? &keys[p] : nullptr;
  }
  parallel_for(build_jobs(), parts.size(), [&](size_t p) {
    merge_final_part(parts[p], runs.extents, fileno(alpha), fileno(binary));
  });
  if (!assemble_final_parts(parts, totals.checksum, fileno(alpha), fileno(binary))) return drop();

  // What the sequential pass shows, in its order.
  journal_note_open(alpha, alp, "wb", "alpha_index", alp);
  journal_note_open(binary, bin, "wb", "binary_index", bin);
  for (size_t i = 0; i < entries.size(); ++i) {
    const char *name = entries[i].run_name.c_str();
    journal_note_open(runs.streams[i], name, "rb", "FileData[count].handle", name);
  }
  list_group();
  for (size_t i : used_up_order(parts, entries.size())) {
    journal_note_close(runs.streams[i], "FileDataPoint[0]->handle");
    std::fclose(runs.streams[i]);
    runs.streams[i] = nullptr;
    use_up_run_file(entries[i].run_name);
  }
  // Nothing can fail between the deletions: they are made together (a
  // large file takes a while to delete).
  remove_used_up_run_files(build_jobs());
  journal_note_close(alpha, "alpha_index");
  journal_note_close(binary, "binary_index");
  std::fclose(alpha);
  std::fclose(binary);
  return true;
}
