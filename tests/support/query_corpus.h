// A generated corpus for the query language, and a reference that answers
// each query of the table by reading the texts directly: every text cut
// into words by format/word_cut's machine (every word, before the length
// and noise rules), the documents split at the marker as wordcat splits
// them, and each row's question asked of those word lists.
//
// The texts: words of a small vocabulary (dotted ones among them) between
// blanks, line ends and punctuation, "###" lines starting further
// documents, and one text past 1 MiB with a phrase only there. The noise
// file holds "the".
#pragma once

#include "format/word_cut.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace query_corpus {

constexpr const char MARKER[] = "###";
constexpr const char NOISE[] = "the\n";

// (name, bytes) of every text, in the order of the source list.
inline std::vector<std::pair<std::string, std::string>> texts() {
  static const char *const vocabulary[] = {
      "free",   "software", "license", "copy",   "the",   "of",      "program", "source",
      "code",   "open",     "public",  "general", "terms", "work",    "kernel",  "python.org",
      "www.gnu.org", "gnu",  "licensed", "Free", "SOFTWARE", "notice", "to", "a"};
  static const char *const between[] = {" ", " ", " ", "\n", ", ", ". ", "; ", ": ",
                                        " (", ") ", " \"", "\" ", " / ", "\n\n  ", "!? "};
  std::mt19937 random(26);
  auto pick = [&](size_t n) { return static_cast<size_t>(random() % n); };
  std::vector<std::pair<std::string, std::string>> out;
  for (int f = 0; f < 24; f++) {
    std::string text;
    size_t words = 150 + pick(300);
    for (size_t w = 0; w < words; w++) {
      text += vocabulary[pick(std::size(vocabulary))];
      text += between[pick(std::size(between))];
      if (pick(120) == 0) text += "\n###\n";
      // the longer phrases now and then, across a line end
      if (pick(90) == 0) text += "a copy of the\nprogram; the GNU General\nPublic License: ";
    }
    out.push_back({"text" + std::to_string(f) + ".txt", text + "\n"});
  }
  // past 1 MiB: positions held, only the text can tell
  std::string big;
  while (big.size() < (1u << 20) + 4096) big += "work code terms notice program open\n";
  big += "a quantum\nmarmot, and free software; quantum marmot\n";
  out.push_back({"big.txt", big});
  return out;
}

// One document: its words as the scanner cuts them, in order.
struct document {
  uint32_t number = 0;
  std::vector<std::string> words;

  bool word(const std::string &w) const {
    for (const std::string &x : words) {
      if (x == w) return true;
      // a word is found where it stands as a part of a dotted word
      size_t from = 0;
      while (x.find('.') != std::string::npos) {
        size_t dot = x.find('.', from);
        if (x.substr(from, dot == std::string::npos ? dot : dot - from) == w) return true;
        if (dot == std::string::npos) break;
        from = dot + 1;
      }
    }
    return false;
  }
  bool prefix(const std::string &p) const {
    return std::any_of(words.begin(), words.end(), [&](const std::string &x) { return x.rfind(p, 0) == 0; });
  }
  size_t phrases(const std::vector<std::string> &p) const {
    size_t n = 0;
    for (size_t i = 0; i + p.size() <= words.size(); i++) {
      if (std::equal(p.begin(), p.end(), words.begin() + static_cast<long>(i))) n++;
    }
    return n;
  }
  bool phrase(const std::vector<std::string> &p) const { return phrases(p) > 0; }
  // A word of A and one of B at most N words apart (A and B phrases).
  bool near(const std::vector<std::string> &a, const std::vector<std::string> &b, size_t n) const {
    auto starts = [&](const std::vector<std::string> &p) {
      std::vector<size_t> at;
      for (size_t i = 0; i + p.size() <= words.size(); i++) {
        if (std::equal(p.begin(), p.end(), words.begin() + static_cast<long>(i))) at.push_back(i);
      }
      return at;
    };
    for (size_t i : starts(a)) {
      for (size_t j : starts(b)) {
        size_t apart = j > i ? j - (i + a.size() - 1) : i - (j + b.size() - 1);
        bool overlap = j > i ? j <= i + a.size() - 1 : i <= j + b.size() - 1;
        if (!overlap && apart >= 1 && apart <= n) return true;
      }
    }
    return false;
  }
};

// A text's bytes as word_cut_next takes them.
struct text_cursor {
  const std::string &bytes;
  size_t next = 0;
  int64_t position = 0;
  int take() {
    if (next >= bytes.size()) return WORD_CUT_END;
    position = static_cast<int64_t>(next);
    return static_cast<unsigned char>(bytes[next++]);
  }
  void give_back() {
    if (next > 0) next--;
  }
};

// The documents of TEXTS, numbered as wordcat numbers them.
inline std::vector<document> documents(const std::vector<std::pair<std::string, std::string>> &texts) {
  std::vector<document> out;
  const std::string marker = MARKER;
  uint32_t number = 0;
  for (const auto &[name, bytes] : texts) {
    out.push_back({++number, {}});
    bool first = true;  // no accepted word of the file yet
    text_cursor cursor{bytes};
    char word[WORD_CUT_MAX + 1];
    int64_t position = 0;
    int length = 0;
    auto any = [](const char *, int) { return true; };
    const auto *m = reinterpret_cast<const unsigned char *>(marker.data());
    while (word_cut_next(cursor, m, static_cast<int>(marker.size()), word, &position, &length, any)) {
      std::string w(word, static_cast<size_t>(length));
      bool accepted = !word_cut_too_short(word, length) && w != "THE";
      if (w == marker) {
        // a separator that is the file's first word marks its first document
        if (!first) out.push_back({++number, {}});
        first = false;
        continue;
      }
      first = first && !accepted;
      out.back().words.push_back(w);
    }
  }
  return out;
}

// One row: the query, and the reference's answer for a document; for a
// query of phrases alone, its hits there.
struct row {
  const char *query;
  std::function<bool(const document &)> holds;
  std::function<size_t(const document &)> hits;  // empty: not compared
};

inline std::vector<row> table() {
  using v = std::vector<std::string>;
  return {
      // across line ends and punctuation; case does not matter
      {"\"free software\"", [](const document &d) { return d.phrase(v{"FREE", "SOFTWARE"}); },
       [](const document &d) { return d.phrases(v{"FREE", "SOFTWARE"}); }},
      // a noise word and a short word inside, checked in the text
      {"\"copy of the program\"",
       [](const document &d) { return d.phrase(v{"COPY", "OF", "THE", "PROGRAM"}); },
       [](const document &d) { return d.phrases(v{"COPY", "OF", "THE", "PROGRAM"}); }},
      // past 1 MiB, across a line end
      {"\"quantum marmot\"", [](const document &d) { return d.phrase(v{"QUANTUM", "MARMOT"}); },
       [](const document &d) { return d.phrases(v{"QUANTUM", "MARMOT"}); }},
      {"\"software free\"", [](const document &d) { return d.phrase(v{"SOFTWARE", "FREE"}); },
       [](const document &d) { return d.phrases(v{"SOFTWARE", "FREE"}); }},
      {"\"free software\" OR \"open source\"",
       [](const document &d) { return d.phrase(v{"FREE", "SOFTWARE"}) || d.phrase(v{"OPEN", "SOURCE"}); },
       [](const document &d) { return d.phrases(v{"FREE", "SOFTWARE"}) + d.phrases(v{"OPEN", "SOURCE"}); }},
      {"(free OR python) -(kernel OR gnu)",
       [](const document &d) {
         return (d.word("FREE") || d.word("PYTHON")) && !(d.word("KERNEL") || d.word("GNU"));
       },
       {}},
      {"((open OR public) (source OR code)) NOT program",
       [](const document &d) {
         return (d.word("OPEN") || d.word("PUBLIC")) && (d.word("SOURCE") || d.word("CODE")) &&
                !d.word("PROGRAM");
       },
       {}},
      {"license (notice OR \"open source\") -\"free software\"",
       [](const document &d) {
         return d.word("LICENSE") && (d.word("NOTICE") || d.phrase(v{"OPEN", "SOURCE"})) &&
                !d.phrase(v{"FREE", "SOFTWARE"});
       },
       {}},
      {"free NEAR/1 software", [](const document &d) { return d.near(v{"FREE"}, v{"SOFTWARE"}, 1); }, {}},
      {"free NEAR/2 software", [](const document &d) { return d.near(v{"FREE"}, v{"SOFTWARE"}, 2); }, {}},
      {"free NEAR software", [](const document &d) { return d.near(v{"FREE"}, v{"SOFTWARE"}, 10); }, {}},
      {"\"general public\" NEAR/3 license",
       [](const document &d) { return d.near(v{"GENERAL", "PUBLIC"}, v{"LICENSE"}, 3); }, {}},
      {"licen* -free", [](const document &d) { return d.prefix("LICEN") && !d.word("FREE"); }, {}},
      // dotted words by their parts
      {"python", [](const document &d) { return d.word("PYTHON"); }, {}},
      {"gnu -kernel", [](const document &d) { return d.word("GNU") && !d.word("KERNEL"); }, {}},
  };
}

}  // namespace query_corpus
