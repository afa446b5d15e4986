// The group merge: at most MERGE_FAN_IN heads in line order (line_order.h),
// the sources and sinks of the intermediate passes, and merge_group's work
// (merge.h) as a template whose calls are made directly when the types of
// the sources and the sink are known.
//
// No state.
#pragma once

#include "indexer/journal.h"
#include "indexer/line_order.h"
#include "indexer/line_reader.h"
#include "indexer/merge.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

// One head of the group merge: the key of its current line.
struct merge_key_head {
  line_key key;
};

// The order of the group merge: the line order, and between heads of the
// same line the lower index first, so that the smallest head is the one a
// scan from the first head would find. A used-up run leaves the order (it
// would stand after every line, also after one that begins with the byte
// 255, as a marker of high bytes can make one), so the heads left come out
// in the order they had with it.
inline bool merge_goes_before(const merge_key_head *heads, int a, int b) {
  return line_key_before(heads[a].key, heads[b].key, a < b);
}

// The heads of a group in merge order: entry 0 names the smallest. When the
// smallest has moved on to its next line, one comparison with the second
// keeps it in front (a run usually gives several lines in a row), else a
// binary search over the rest finds its new place.
class head_order {
 public:
  head_order(const merge_key_head *heads, int count) : heads_(heads), count_(count) {
    for (int i = 0; i < count; ++i) {
      int at = i;
      while (at > 0 && merge_goes_before(heads_, i, order_[at - 1])) {
        order_[at] = order_[at - 1];
        --at;
      }
      order_[at] = i;
    }
  }

  bool empty() const { return count_ == 0; }
  int smallest() const { return order_[0]; }

  // The smallest head has a new line: puts the heads in order again.
  void reorder() {
    int moved = order_[0];
    if (count_ == 1 || merge_goes_before(heads_, moved, order_[1])) return;
    // order_[1] goes before MOVED: find the first entry after it that MOVED
    // goes before
    int low = 2, high = count_;
    while (low < high) {
      int middle = (low + high) / 2;
      if (merge_goes_before(heads_, moved, order_[middle])) {
        high = middle;
      } else {
        low = middle + 1;
      }
    }
    std::memmove(order_, order_ + 1, static_cast<size_t>(low - 1) * sizeof order_[0]);
    order_[low - 1] = moved;
  }

  // The smallest head's run is used up: it leaves the order.
  void drop_smallest() {
    --count_;
    std::memmove(order_, order_ + 1, static_cast<size_t>(count_) * sizeof order_[0]);
  }

 private:
  const merge_key_head *heads_;
  int count_;                   // 0..MERGE_FAN_IN
  int order_[MERGE_FAN_IN] = {};
};

// The group merge over sources of type SOURCE into a sink of type SINK:
// merge_group's work, with the calls made directly when the types are the
// run files' own.
template <typename Source, typename Sink>
merge_outcome merge_heads(Source *const *sources, int count, Sink &sink) {
  merge_key_head heads[MERGE_FAN_IN];
  for (int i = 0; i < count; ++i) {
    std::string_view &line = heads[i].key.line;
    if (!sources[i]->next_line(line)) line = {};
    heads[i].key = line_key_of(line);
  }
  merge_outcome outcome = {0.0, -1};
  if (count == 0) return outcome;
  // Sums of whole numbers: an integer holds the same value as the double.
  uint64_t checksum = 0;
  head_order order(heads, count);
  while (!order.empty()) {
    int least = order.smallest();
    merge_key_head &head = heads[least];
    std::string_view &line = head.key.line;
    if constexpr (requires { sink.put_keyed(head.key); }) {
      sink.put_keyed(head.key);  // a sink that looks at the order takes the key made already
    } else if constexpr (Source::LINES_HAVE_SLACK && requires { sink.put_line_slack(line); }) {
      sink.put_line_slack(line);
    } else {
      sink.put_line(line);
    }
    if (!line.empty()) checksum += static_cast<unsigned char>(line[0]);
    if (!sources[least]->next_line(line)) {
      sources[least]->used_up();
      outcome.last_used_up = least;
      order.drop_smallest();
      continue;
    }
    if constexpr (Source::LINES_HAVE_SLACK) {
      head.key = line_key_of_slack(line);
    } else {
      head.key = line_key_of(line);
    }
    order.reorder();
  }
  outcome.checksum = static_cast<double>(checksum);
  return outcome;
}

// Mode 10: the merged lines go unchanged into the output run, gathered in
// blocks of RUN_OUTPUT_BLOCK bytes so that the stream is written in large
// pieces. A refused write shows in the stream's error flag.
class run_file_sink final : public merge_sink {
 public:
  run_file_sink() : buffer_(new char[RUN_OUTPUT_BLOCK + SHORT_LINE]) {}
  ~run_file_sink() override { delete[] buffer_; }
  run_file_sink(const run_file_sink &) = delete;
  run_file_sink &operator=(const run_file_sink &) = delete;

  // The next lines go to OUT (the previous stream must have been flushed).
  void start(FILE *out) {
    out_ = out;
    used_ = 0;
  }

  void put_line(std::string_view line) override {
    if (line.empty()) return;  // what a run without word lines passes on
    if (line.size() > RUN_OUTPUT_BLOCK - used_) {
      flush();
      if (line.size() > RUN_OUTPUT_BLOCK) {
        std::fwrite(line.data(), 1, line.size(), out_);
        return;
      }
    }
    std::memcpy(buffer_ + used_, line.data(), line.size());
    used_ += line.size();
  }

  // put_line for a line followed by at least LINE_READ_SLACK readable
  // bytes: a short one is copied in two fixed pieces of 16 bytes.
  void put_line_slack(std::string_view line) {
    static_assert(LINE_READ_SLACK >= SHORT_LINE / 2, "the pieces stay within the slack");
    size_t length = line.size();
    if (length == 0 || length > SHORT_LINE || length > RUN_OUTPUT_BLOCK - used_) {
      put_line(line);
      return;
    }
    char *to = buffer_ + used_;
    std::memcpy(to, line.data(), SHORT_LINE / 2);
    if (length > SHORT_LINE / 2) std::memcpy(to + SHORT_LINE / 2, line.data() + SHORT_LINE / 2, SHORT_LINE / 2);
    used_ += length;
  }

  // Hands the gathered bytes to the stream.
  void flush() {
    if (used_ > 0) std::fwrite(buffer_, 1, used_, out_);
    used_ = 0;
  }

 private:
  static constexpr size_t RUN_OUTPUT_BLOCK = 64 * 1024;
  static constexpr size_t SHORT_LINE = 32;  // copied in fixed pieces (word lines are shorter)
  char *buffer_;            // RUN_OUTPUT_BLOCK bytes and SHORT_LINE of room for those pieces
  size_t used_ = 0;         // bytes gathered, not yet handed to out_
  FILE *out_ = nullptr;
};

// A run file a worker reads: opened without a journal entry, closed (not
// deleted) when used up; the order of the closes is noted for the journal.
class group_run_source final : public merge_source {
 public:
  static constexpr bool LINES_HAVE_SLACK = LINE_READ_SLACK >= LINE_KEY_BYTES;

  // Opens NAME and passes over its run-list line; nullptr when it cannot be
  // opened, else the stream (which the journal shows once the group is
  // issued). INDEX is the run's place in its group, noted in CLOSES when it
  // is closed.
  FILE *open(const std::string &name, int index, std::vector<int> *closes) {
    handle_ = open_run_for_reading(name);
    if (handle_ == nullptr) return nullptr;
    index_ = index;
    closes_ = closes;
    std::setvbuf(handle_, nullptr, _IONBF, 0);
    reader_.start(handle_);
    std::string_view list_line;
    reader_.read(list_line);
    return handle_;
  }

  bool next_line(std::string_view &line) override {
    return handle_ != nullptr && reader_.read(line);
  }

  void used_up() override { close(); }

  // Closes the run if it is open, noting the close.
  void close() {
    if (handle_ == nullptr) return;
    std::fclose(handle_);
    handle_ = nullptr;
    closes_->push_back(index_);
  }

 private:
  static FILE *open_run_for_reading(const std::string &name) {
    return open_regular_stream(name.c_str(), "rb");
  }

  FILE *handle_ = nullptr;
  int index_ = 0;
  std::vector<int> *closes_ = nullptr;
  block_line_reader reader_;
};
