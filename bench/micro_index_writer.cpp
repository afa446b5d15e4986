// Microbenchmark of the index writer: output_to_index mode 32 over 100,000
// sorted word lines (as the final merge passes them, CR LF included),
// between one open (mode 30) and one close (mode 31).
#include "micro_common.h"

#include "indexer/index_writer.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

constexpr size_t INDEX_LINES = 100000;

void BM_output_to_index(benchmark::State &state) {
  std::vector<std::string> lines = micro_word_lines(INDEX_LINES);
  std::sort(lines.begin(), lines.end());
  for (std::string &line : lines) line += "\r\n";
  for (auto _ : state) {
    index_writer_reset();
    output_to_index(nullptr, "MICRO.ALP", "MICRO.BIN", INDEX_OPEN);
    for (const std::string &line : lines) output_to_index(line.c_str(), nullptr, nullptr, INDEX_LINE);
    output_to_index(nullptr, nullptr, nullptr, INDEX_CLOSE);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * INDEX_LINES));
}
BENCHMARK(BM_output_to_index)->Unit(benchmark::kMillisecond);

}  // namespace
