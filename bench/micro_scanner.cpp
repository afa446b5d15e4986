// Microbenchmarks of the word scanner: next_word over 1 MiB of real text,
// from memory and from a file (the 2048-byte block reader included).
#include "micro_common.h"

#include "indexer/scanner.h"

#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

// Scans STREAM to its end from the start; returns the words delivered.
long scan_all(FILE *stream) {
  std::rewind(stream);
  scanner_start_file();
  char word[WORD_BUFFER_SIZE];
  int32_t position = 0;
  long words = 0;
  while (next_word(stream, word, &position) == 1) ++words;
  return words;
}

void BM_next_word_memory(benchmark::State &state) {
  micro_enter_scratch();
  const std::string &text = micro_text();
  FILE *stream = fmemopen(const_cast<char *>(text.data()), text.size(), "rb");
  long words = 0;
  for (auto _ : state) {
    words = scan_all(stream);
    benchmark::DoNotOptimize(words);
  }
  std::fclose(stream);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
  state.counters["words"] = static_cast<double>(words);
}
BENCHMARK(BM_next_word_memory)->Unit(benchmark::kMillisecond);

void BM_next_word_file(benchmark::State &state) {
  micro_enter_scratch();
  const std::string &text = micro_text();
  micro_write_file("scan.txt", text);
  FILE *stream = std::fopen("scan.txt", "rb");
  for (auto _ : state) benchmark::DoNotOptimize(scan_all(stream));
  std::fclose(stream);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_next_word_file)->Unit(benchmark::kMillisecond);

}  // namespace
