// Microbenchmarks of the runs: the run sorter over one full run of 7500 word
// lines in text order, and hackfile over a text of several runs (scan, sort,
// checks, run files and run-list lines), next to the scan of the same text
// alone, so that the cost of sorting and writing shows as the difference.
#include "micro_common.h"

#include "indexer/line_order.h"
#include "indexer/scanner.h"
#include "indexer/splitter.h"
#include "indexer/titles.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

constexpr const char *RUN_TEXT = "runs.txt";
constexpr const char *RUN_LIST = "log.000";
constexpr size_t RUN_TEXT_BYTES = 256 * 1024;

void BM_sort_lines(benchmark::State &state) {
  std::vector<std::string> words = micro_word_lines(RUN_LINES);
  std::vector<char> store(static_cast<size_t>(RUN_LINES) * WORD_LINE_SIZE);
  std::vector<char *> unsorted(RUN_LINES), lines(RUN_LINES);
  for (int i = 0; i < RUN_LINES; ++i) {
    unsorted[i] = store.data() + static_cast<size_t>(i) * WORD_LINE_SIZE;
    std::strncpy(unsorted[i], words[i].c_str(), WORD_LINE_SIZE - 1);
  }
  line_sorter sorter(RUN_LINES);
  for (auto _ : state) {
    lines = unsorted;
    sorter.sort(lines.data(), RUN_LINES);
    benchmark::DoNotOptimize(lines.data());
  }
  state.SetItemsProcessed(state.iterations() * RUN_LINES);
}
BENCHMARK(BM_sort_lines)->Unit(benchmark::kMicrosecond);

void write_run_text() {
  micro_enter_scratch();
  micro_write_file(RUN_TEXT, micro_text().substr(0, RUN_TEXT_BYTES));
}

void BM_scan_run_text(benchmark::State &state) {
  write_run_text();
  for (auto _ : state) {
    FILE *text = std::fopen(RUN_TEXT, "rb");
    scanner_start_file();
    char word[WORD_BUFFER_SIZE];
    int32_t position = 0;
    long words = 0;
    while (next_word(text, word, &position) == 1) ++words;
    std::fclose(text);
    benchmark::DoNotOptimize(words);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * RUN_TEXT_BYTES));
}
BENCHMARK(BM_scan_run_text)->Unit(benchmark::kMillisecond);

void BM_hackfile(benchmark::State &state) {
  write_run_text();
  for (auto _ : state) {
    FILE *run_list = std::fopen(RUN_LIST, "wb");
    splitter_set_runs_written(0);  // the same run names every time
    titles_reset();
    hackfile(RUN_TEXT, 0, "AAA", run_list, "DEFAULT_DIR", "MICRO");
    std::fclose(run_list);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * RUN_TEXT_BYTES));
}
BENCHMARK(BM_hackfile)->Unit(benchmark::kMillisecond);

}  // namespace
