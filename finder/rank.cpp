// BM25 scores and the order they give.
#include "finder/rank.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace {

// The average of the sizes that are known (above 0); 1 when none is.
double average_size(const std::vector<double> &sizes) {
  double known_sum = 0;
  size_t known = 0;
  for (double size : sizes) {
    if (size > 0) {
      known_sum += size;
      known++;
    }
  }
  return known > 0 ? known_sum / static_cast<double>(known) : 1;
}

// How rare each entry is: its inverse document frequency.
std::vector<double> entry_weights(const std::vector<uint32_t> &word_documents, int64_t total) {
  std::vector<double> weight(word_documents.size());
  for (size_t w = 0; w < word_documents.size(); w++) {
    double holding = word_documents[w];
    double all = std::max<double>(static_cast<double>(total), holding);
    weight[w] = std::log(1 + (all - holding + 0.5) / (holding + 0.5));
  }
  return weight;
}

// A document's length normalisation, for its SIZE (0 or less: not known).
double size_norm(double size, double average) {
  double shown = size > 0 ? size : average;
  return RANK_K1 * (1 - RANK_B + RANK_B * shown / average);
}

// What TF hits of an entry of weight WEIGHT add to a document's score.
double entry_score(double weight, double tf, double norm) {
  return weight * tf * (RANK_K1 + 1) / (tf + norm);
}

}  // namespace

std::vector<double> rank_bm25(const std::vector<rank_input> &documents,
                              const std::vector<uint32_t> &word_documents, int64_t total) {
  std::vector<double> sizes;
  sizes.reserve(documents.size());
  for (const rank_input &d : documents) sizes.push_back(d.size);
  double average = average_size(sizes);
  std::vector<double> weight = entry_weights(word_documents, total);

  std::vector<double> scores;
  scores.reserve(documents.size());
  for (const rank_input &d : documents) {
    double norm = size_norm(d.size, average);
    double score = 0;
    for (size_t w = 0; w < d.counts.size() && w < weight.size(); w++) {
      double tf = d.counts[w];
      if (tf > 0) score += entry_score(weight[w], tf, norm);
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
  return rank_scores_sized(result, lookup_document_sizes(index, numbers),
                           index.tib.size / INDEX_TITLE_RECORD);
}

std::vector<double> rank_scores_sized(const lookup_result &result,
                                      const std::vector<int64_t> &known, int64_t total) {
  std::vector<double> sizes(known.begin(), known.end());
  sizes.resize(result.documents.size(), -1);
  double average = average_size(sizes);
  std::vector<double> weight = entry_weights(result.word_documents, total);

  // As rank_bm25 scores them, each document's hits counted per entry in
  // entry order; only the entries a document holds are looked at (a prefix
  // may match tens of thousands).
  std::vector<double> scores;
  scores.reserve(result.documents.size());
  std::vector<uint32_t> words;
  for (size_t i = 0; i < result.documents.size(); i++) {
    words.clear();
    for (const lookup_hit &hit : result.documents[i].hits) {
      if (hit.word < weight.size()) words.push_back(hit.word);
    }
    std::sort(words.begin(), words.end());
    double norm = size_norm(sizes[i], average);
    double score = 0;
    for (size_t at = 0; at < words.size();) {
      size_t end = at;
      while (end < words.size() && words[end] == words[at]) end++;
      score += entry_score(weight[words[at]], static_cast<double>(end - at), norm);
      at = end;
    }
    scores.push_back(score);
  }
  return scores;
}
