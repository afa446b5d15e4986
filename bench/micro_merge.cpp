// Microbenchmarks of the ten-way merge: merge_group over ten sorted runs of
// 7500 word lines held in memory, and merge_files over ten run files, as an
// intermediate pass (mode 10, into a new run) and as the final pass (mode
// 11, into the index writer).
#include "micro_common.h"

#include "indexer/build_files.h"
#include "indexer/build_state.h"
#include "indexer/index_writer.h"
#include "indexer/merge.h"
#include "indexer/splitter.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr const char *MERGE_LIST = "merge.lst";

// Ten sorted runs of RUN_LINES word lines each, every line ended by CR LF.
const std::vector<std::vector<std::string>> &sorted_runs() {
  static const std::vector<std::vector<std::string>> runs = [] {
    std::vector<std::string> lines = micro_word_lines(static_cast<size_t>(MERGE_FAN_IN) * RUN_LINES);
    std::vector<std::vector<std::string>> out(MERGE_FAN_IN);
    for (int r = 0; r < MERGE_FAN_IN; ++r) {
      out[r].assign(lines.begin() + r * RUN_LINES, lines.begin() + (r + 1) * RUN_LINES);
      std::sort(out[r].begin(), out[r].end());
      for (std::string &line : out[r]) line += "\r\n";
    }
    return out;
  }();
  return runs;
}

class memory_source : public merge_source {
 public:
  explicit memory_source(const std::vector<std::string> *lines) : lines_(lines) {}
  bool next_line(std::string_view &line) override {
    if (next_ >= lines_->size()) return false;
    line = (*lines_)[next_++];
    return true;
  }
  void rewind() { next_ = 0; }

 private:
  const std::vector<std::string> *lines_;
  size_t next_ = 0;
};

class counting_sink : public merge_sink {
 public:
  void put_line(std::string_view line) override { bytes += line.size(); }
  size_t bytes = 0;
};

void BM_merge_group_memory(benchmark::State &state) {
  micro_enter_scratch();
  const auto &runs = sorted_runs();
  std::vector<memory_source> sources;
  for (const auto &run : runs) sources.emplace_back(&run);
  merge_source *pointers[MERGE_FAN_IN];
  for (int i = 0; i < MERGE_FAN_IN; ++i) pointers[i] = &sources[i];
  counting_sink sink;
  for (auto _ : state) {
    for (memory_source &s : sources) s.rewind();
    merge_outcome outcome = merge_group(pointers, MERGE_FAN_IN, sink);
    benchmark::DoNotOptimize(outcome);
  }
  state.SetItemsProcessed(state.iterations() * MERGE_FAN_IN * RUN_LINES);
}
BENCHMARK(BM_merge_group_memory)->Unit(benchmark::kMillisecond);

// The run files and the run list, as the indexing pass leaves them.
void write_run_files() {
  const auto &runs = sorted_runs();
  std::string list;
  for (int r = 0; r < MERGE_FAN_IN; ++r) {
    char name[32];
    std::snprintf(name, sizeof name, "%08x.AAA", static_cast<unsigned>(r));
    double checksum = 0;
    std::string body;
    for (const std::string &line : runs[r]) {
      checksum += static_cast<unsigned char>(line[0]);
      body += line;
    }
    char head[160];
    std::snprintf(head, sizeof head, "* %-13s %08ld %08ld %08ld %06d %08g %s\r\n", "micro.txt", 0L,
                  0L, 0L, RUN_LINES, checksum, name);
    micro_write_file(name, head + body);
    note_run_file(name);  // as the indexing pass notes the runs it writes
    list += head;
  }
  micro_write_file(MERGE_LIST, list);
}

void BM_merge_files_intermediate(benchmark::State &state) {
  micro_enter_scratch();
  for (auto _ : state) {
    state.PauseTiming();
    write_run_files();
    state.ResumeTiming();
    merge_files(MERGE_LIST, "BBB", "merge.out", MERGE_INTERMEDIATE, nullptr, nullptr);
  }
  std::remove("00000000.BBB");
  std::remove("00000001.BBB");
  state.SetItemsProcessed(state.iterations() * MERGE_FAN_IN * RUN_LINES);
}
BENCHMARK(BM_merge_files_intermediate)->Unit(benchmark::kMillisecond);

void BM_merge_files_final(benchmark::State &state) {
  micro_enter_scratch();
  for (auto _ : state) {
    state.PauseTiming();
    write_run_files();
    index_writer_reset();
    state.ResumeTiming();
    merge_files(MERGE_LIST, nullptr, "MICRO.LGF", MERGE_FINAL, "MICRO.ALP", "MICRO.BIN");
  }
  state.SetItemsProcessed(state.iterations() * MERGE_FAN_IN * RUN_LINES);
}
BENCHMARK(BM_merge_files_final)->Unit(benchmark::kMillisecond);

}  // namespace
