// BM25 scores and the order they give.
#include "finder/rank.h"

#include <algorithm>
#include <cmath>
#include <numeric>

std::vector<double> rank_bm25(const std::vector<rank_input> &documents,
                              const std::vector<uint32_t> &word_documents, int64_t total) {
  double known_sum = 0;
  size_t known = 0;
  for (const rank_input &d : documents) {
    if (d.size > 0) {
      known_sum += d.size;
      known++;
    }
  }
  // With no known size the average is 1 and each document takes it as its size, so length has no
  // effect and division by zero is avoided.
  double average = known > 0 ? known_sum / static_cast<double>(known) : 1;

  std::vector<double> weight(word_documents.size());
  for (size_t w = 0; w < word_documents.size(); w++) {
    double holding = word_documents[w];
    // Keeps all - holding from going negative, so every weight stays above 0. Of 10 documents, an
    // entry in 1 weighs log(1 + 9.5 / 1.5), about 1.99, and one in all 10 about 0.05.
    double all = std::max<double>(static_cast<double>(total), holding);
    weight[w] = std::log(1 + (all - holding + 0.5) / (holding + 0.5));
  }

  std::vector<double> scores;
  scores.reserve(documents.size());
  for (const rank_input &d : documents) {
    double size = d.size > 0 ? d.size : average;
    // A document of average size gets 1.2, one twice as long 1.2 * (0.25 + 1.5) = 2.1, which
    // lowers its score for the same hits.
    double norm = RANK_K1 * (1 - RANK_B + RANK_B * size / average);
    double score = 0;
    for (size_t w = 0; w < d.counts.size() && w < weight.size(); w++) {
      double tf = d.counts[w];
      // At average size one hit gives the weight times 1 and three hits times 1.57; the factor
      // stays below 2.2 however many there are.
      if (tf > 0) score += weight[w] * tf * (RANK_K1 + 1) / (tf + norm);
    }
    scores.push_back(score);
  }
  return scores;
}

std::vector<uint32_t> rank_order(const std::vector<double> &scores) {
  std::vector<uint32_t> order(scores.size());
  std::iota(order.begin(), order.end(), 0u);
  std::stable_sort(order.begin(), order.end(),
                   [&scores](uint32_t a, uint32_t b) { return scores[a] > scores[b]; });
  return order;
}

std::vector<double> rank_scores(index_set &index, const lookup_result &result) {
  std::vector<uint32_t> numbers;
  numbers.reserve(result.documents.size());
  for (const lookup_document &d : result.documents) numbers.push_back(d.number);
  // The numbers must ascend, as result.documents does; sizes[i] then belongs to documents[i].
  std::vector<int64_t> sizes = lookup_document_sizes(index, numbers);

  std::vector<rank_input> inputs(result.documents.size());
  for (size_t i = 0; i < result.documents.size(); i++) {
    const lookup_document &d = result.documents[i];
    rank_input &in = inputs[i];
    in.counts.assign(result.words.size(), 0);
    for (const lookup_hit &hit : d.hits) {
      if (hit.word < in.counts.size()) in.counts[hit.word]++;
    }
    // A size of -1 passes through as it is and counts as unknown in rank_bm25.
    in.size = static_cast<double>(sizes[i]);
  }
  int64_t total = index.tib.size / INDEX_TITLE_RECORD;
  return rank_bm25(inputs, result.word_documents, total);
}
