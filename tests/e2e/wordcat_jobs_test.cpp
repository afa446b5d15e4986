// wordcat on several workers: -j 2, -j 3, -j 8 and the default count leave every file of the
// folder (the journal with its stream names renumbered in order of use) and
// the console exactly as -j 1, the sequential build, does; for complete builds and for refusals
// met halfway. The cases are where the workers' order could show: document
// numbers carried from file to file, separators at block boundaries, files
// of many runs, passes of many groups, the noise list's first load, and the
// first failure in list order.
#include "wordcat_support.h"

#include <sched.h>
#include <sys/resource.h>

#include <algorithm>

#include <csignal>
#include <functional>
#include <map>
#include <random>

namespace {

using wordcat_e2e::renumbered_journal;
using wordcat_e2e::run_result;
using wordcat_e2e::wordcat_test;

constexpr int READ_BLOCK = 2048;
constexpr int RUN_LINES = 7500;
constexpr int DEFAULT_JOBS = 0;  // no -j: the default count

class wordcat_jobs_test : public wordcat_test {
 protected:
  // Every file of the folder by name, the journal renumbered (a directory
  // stands for itself).
  std::map<std::string, std::string> snapshot() const {
    std::map<std::string, std::string> contents;
    for (const auto &name : files()) {
      if (std::filesystem::is_directory(dir() / name)) {
        contents[name] = "(a directory)";
        continue;
      }
      std::string bytes = read_file(name);
      contents[name] = name == "indxfile.log" ? renumbered_journal(bytes) : bytes;
    }
    return contents;
  }

  // Builds with ARGS under -j 1, then under every other count, each in the
  // folder as the inputs alone leave it, and expects the same status,
  // console and files. Returns the sequential build's result.
  // IN_CHILD, when given, runs in every build's process before it starts.
  run_result expect_same_builds(const std::vector<std::string> &args,
                                const std::function<void()> &in_child = {}) {
    const std::set<std::string> inputs = files();
    run_result sequential = run_with_jobs(1, args, in_child);
    const std::map<std::string, std::string> expected = snapshot();
    auto label = [](int jobs) {
      return jobs == DEFAULT_JOBS ? std::string("the default count") : "-j " + std::to_string(jobs);
    };
    for (int jobs : {2, 3, 8, DEFAULT_JOBS}) {
      remove_all_but(inputs);
      run_result parallel = run_with_jobs(jobs, args, in_child);
      EXPECT_EQ(parallel.status, sequential.status) << label(jobs);
      EXPECT_EQ(parallel.console, sequential.console) << label(jobs);
      EXPECT_EQ(parallel.errors, sequential.errors) << label(jobs);
      const std::map<std::string, std::string> got = snapshot();
      std::set<std::string> names_expected, names_got;
      for (const auto &file : expected) names_expected.insert(file.first);
      for (const auto &file : got) names_got.insert(file.first);
      EXPECT_EQ(names_got, names_expected) << label(jobs);
      for (const auto &file : expected) {
        auto found = got.find(file.first);
        if (found == got.end()) continue;
        EXPECT_TRUE(found->second == file.second)
            << file.first << " differs under " << label(jobs) << " (" << found->second.size()
            << " bytes against " << file.second.size() << ")";
      }
    }
    return sequential;
  }

  // A list naming NAMES, one a line.
  void write_list(const std::vector<std::string> &names) const {
    std::string list;
    for (const auto &name : names) list += name + "\n";
    write_file("list.lst", list);
  }

  // Random lower-case words of 1 to 9 letters from RANDOM, COUNT of them,
  // blank-separated, a line end every twelfth.
  static std::string words(std::mt19937 &random, int count) {
    std::string text;
    for (int i = 0; i < count; ++i) {
      int length = 1 + static_cast<int>(random() % 9);
      for (int c = 0; c < length; ++c) text += static_cast<char>('a' + random() % 26);
      text += (i + 1) % 12 == 0 ? "\r\n" : " ";
    }
    return text;
  }

 private:
  // JOBS workers, or with DEFAULT_JOBS neither -j nor WORDCAT_JOBS: the
  // default count.
  run_result run_with_jobs(int jobs, const std::vector<std::string> &args,
                           const std::function<void()> &in_child) const {
    std::vector<std::string> all;
    if (jobs != DEFAULT_JOBS) all = {"-j", std::to_string(jobs)};
    all.insert(all.end(), args.begin(), args.end());
    return run(all, [&] {
      unsetenv("WORDCAT_JOBS");
      if (in_child) in_child();
    });
  }

  void remove_all_but(const std::set<std::string> &keep) const {
    for (const auto &name : files())
      if (keep.count(name) == 0) std::filesystem::remove_all(dir() / name);
  }
};

TEST_F(wordcat_jobs_test, sample_corpus) {
  for (const char *name : {"harbour.txt", "orchard.txt", "workshop.txt", "noise.wds"})
    write_file(name, wordcat_e2e::slurp(std::filesystem::path(QUARRY_SOURCE_DIR) / "sample" / name));
  write_file("sample.lst",
             "harbour.txt Harbour_log\norchard.txt Orchard_notes\nworkshop.txt Workshop_manual\n");
  run_result result = expect_same_builds({"sample.lst", "###", "SAMPLE"});
  EXPECT_EQ(result.status, 0);
}

TEST_F(wordcat_jobs_test, small_texts_and_an_empty_list) {
  // Texts of the kinds the format's examples show: a title at the first
  // word, separators as the first word and further on, hyphens at line ends,
  // DOCSTRT, a file without words, one of short words only (the noise list's
  // first load comes with it), a last word at the end of the file.
  write_file("noise.wds", "the And OF\n");
  write_file("empty.txt", "");
  write_file("short.txt", "a b of to\r\n");
  write_file("cat.txt", "The cat sat.\r\n");
  write_file("docs.txt", "SEPX first part of the text\r\nexam-\r\n  ple DOCSTRT well-known\r\n"
                         "SEPX second part SEPX third U.S.A 3.14 end.");
  write_file("tail.txt", "words after the others SEPX");
  write_list({"empty.txt", "short.txt", "cat.txt", "docs.txt", "tail.txt"});
  run_result result = expect_same_builds({"list.lst", "SEPX", "IDX"});
  EXPECT_EQ(result.status, 0);

  write_list({});
  expect_same_builds({"list.lst", "SEPX", "EMPTY"});
}

TEST_F(wordcat_jobs_test, separators_across_block_boundaries) {
  // Separators and hyphenated words that end, straddle and begin each
  // block boundary, in files of several blocks.
  std::mt19937 random(2048);
  std::vector<std::string> names;
  for (int f = 0; f < 6; ++f) {
    std::string text;
    for (int block = 1; block <= 8; ++block) {
      size_t boundary = static_cast<size_t>(block * READ_BLOCK);
      size_t at = boundary - 3 + static_cast<size_t>((block + f) % 5);  // the marker's start
      while (text.size() < at) text += words(random, 1);
      text.resize(at);
      text += block % 3 == 0 ? " joined-\r\n  word SEPX " : " SEPX ";
    }
    text += words(random, 50);
    names.push_back("b" + std::to_string(f) + ".txt");
    write_file(names.back(), text);
  }
  write_list(names);
  run_result result = expect_same_builds({"list.lst", "SEPX", "IDX"});
  EXPECT_EQ(result.status, 0);
}

TEST_F(wordcat_jobs_test, files_of_many_runs_and_passes_of_many_groups) {
  // A file of more than ten runs with documents across them, files after it
  // whose numbers follow from it, and enough small files for more than a
  // hundred runs: two intermediate passes before the final one.
  std::mt19937 random(7500);
  std::vector<std::string> names;
  std::string big;
  for (int part = 0; part < 12; ++part) big += words(random, RUN_LINES) + " SEPX ";
  write_file("big.txt", big);
  names.push_back("big.txt");
  for (int f = 0; f < 110; ++f) {
    names.push_back("s" + std::to_string(f) + ".txt");
    write_file(names.back(), words(random, 20 + f) + (f % 7 == 0 ? " SEPX more words" : ""));
  }
  write_list(names);
  run_result result = expect_same_builds({"list.lst", "SEPX", "IDX"});
  EXPECT_EQ(result.status, 0);
  EXPECT_TRUE(file_exists("log.002"));
}

TEST_F(wordcat_jobs_test, runs_formed_before_their_numbers_are_known) {
  // Behind a long first file, the small files' runs are formed and sorted
  // while their documents' numbers are still unknown. Their texts hold
  // words of the document-start entries' shape (DSS and five digits) that
  // sort among the entries by the file's own numbers but elsewhere by the
  // build's.
  std::mt19937 random(65535);
  std::vector<std::string> names = {"long.txt"};
  std::string long_text;
  for (int part = 0; part < 6; ++part) long_text += words(random, RUN_LINES) + " SEPX ";
  write_file("long.txt", long_text);
  for (int f = 0; f < 40; ++f) {
    std::string text;
    for (int d = 0; d < 4; ++d)
      text += "dss0000" + std::to_string(d) + " " + words(random, 5) + " dss" +
              std::to_string(10000 + f) + " SEPX ";
    names.push_back("d" + std::to_string(f) + ".txt");
    write_file(names.back(), text);
  }
  write_list(names);
  run_result result = expect_same_builds({"list.lst", "SEPX", "IDX"});
  EXPECT_EQ(result.status, 0);
}

TEST_F(wordcat_jobs_test, files_of_several_runs_behind_a_long_one_wait_for_their_numbers) {
  // Behind a long first file, each later file forms more runs than a
  // worker parks before its numbers are known: its worker waits for them,
  // and the runs parked by then are written by whichever worker gets there
  // first.
  std::mt19937 random(4242);
  std::vector<std::string> names = {"long.txt"};
  write_file("long.txt", words(random, 8 * RUN_LINES));
  for (int f = 0; f < 8; ++f) {
    std::string text;
    for (int part = 0; part < 4; ++part) text += words(random, RUN_LINES) + " SEPX ";
    names.push_back("m" + std::to_string(f) + ".txt");
    write_file(names.back(), text);
  }
  write_list(names);
  run_result result = expect_same_builds({"list.lst", "SEPX", "IDX"});
  EXPECT_EQ(result.status, 0);
}

TEST_F(wordcat_jobs_test, files_behind_a_long_one_past_what_may_be_parked) {
  // Behind a long first file, the runs of the files after it, formed
  // before their numbers are known, hold more than the pass parks (4 MB):
  // the files not yet begun wait for room, and are begun as the files
  // before them are numbered.
  std::mt19937 random(2828);
  std::vector<std::string> names = {"long.txt"};
  write_file("long.txt", words(random, 40 * RUN_LINES));
  for (int f = 0; f < 160; ++f) {
    names.push_back("s" + std::to_string(f) + ".txt");
    write_file(names.back(), words(random, 3000) + " SEPX " + words(random, 500));
  }
  write_list(names);
  run_result result = expect_same_builds({"list.lst", "SEPX", "IDX"});
  EXPECT_EQ(result.status, 0);
}

TEST_F(wordcat_jobs_test, final_pass_cut_into_parts) {
  // The final pass on workers is cut into key ranges of the words: a few
  // words of thousands of postings each, where the cuts must fall between
  // them, in ten runs; a pass of one run; a handful of lines, which leave
  // most parts empty; runs without word lines among others (used up first,
  // in list order, in the sequential pass); the separator entry of a
  // 19-character marker (a word of 22) and one of bytes above 127.
  struct final_case {
    const char *name;
    std::vector<std::string> texts;
    std::string marker;
  };
  std::mt19937 random(11);
  std::string heavy;
  const char *const heavy_words[] = {"alpha", "bravo", "charlie", "delta", "echo", "foxtrot"};
  for (int i = 0; i < 72000; ++i) heavy += std::string(heavy_words[i % 6]) + (i % 9 == 0 ? "\r\n" : " ");
  std::string long_marker = "ABCDEFGHIJKLMNOPQRS";
  const std::vector<final_case> cases = {
      {"few_words_in_ten_runs", {heavy}, "SEPX"},
      {"one_run", {words(random, 3000)}, "SEPX"},
      {"a_handful_of_lines", {"cat dog", "dog\r\n"}, "SEPX"},
      {"runs_without_words", {"dog cat\r\n", "... --- !!!\r\n", "bird\r\n", "", "ant\r\n"}, "SEPX"},
      {"long_separator_entry",
       {words(random, 4000) + " " + long_marker + " " + words(random, 50), words(random, 9000)},
       long_marker},
      {"high_bytes", {"caf\xc3\xa9 na\xc3\xafve \xe2\x82\xac" + words(random, 5000)}, "\\195\\137\\200"},
  };
  for (const final_case &c : cases) {
    SCOPED_TRACE(c.name);
    for (const auto &name : files()) std::filesystem::remove_all(dir() / name);
    write_file("noise.wds", "");
    std::vector<std::string> names;
    for (const std::string &text : c.texts) {
      names.push_back("t" + std::to_string(names.size()) + ".txt");
      write_file(names.back(), text);
    }
    write_list(names);
    run_result result = expect_same_builds({"list.lst", c.marker, "IDX"});
    EXPECT_EQ(result.status, 0);
    EXPECT_FALSE(file_exists("log.001"));  // the runs went straight to the final pass
  }
}

TEST_F(wordcat_jobs_test, more_than_65535_documents_are_refused_at_the_same_place) {
  // The refusal comes in the second file, whose numbers follow from the
  // first one's documents; the third is never reached.
  std::string first, second;
  for (int i = 0; i < 40000; ++i) first += "word SEPX ";
  for (int i = 0; i < 30000; ++i) second += "more SEPX ";
  write_file("first.txt", first);
  write_file("second.txt", second);
  write_file("third.txt", "never indexed\r\n");
  write_list({"first.txt", "second.txt", "third.txt"});
  run_result result = expect_same_builds({"list.lst", "SEPX", "IDX"});
  EXPECT_EQ(result.status, 1);
  EXPECT_NE(result.console.find("more than 65535 documents"), std::string::npos) << result.console;
}

TEST_F(wordcat_jobs_test, failure_after_many_files_leaves_the_same_logs_and_runs) {
  // Report 9 for a file whose name no run may begin with, met after enough
  // files for the journal and the error log to have gathered blocks of
  // entries, and with later files whose runs workers have made ahead.
  std::mt19937 random(9);
  std::vector<std::string> names;
  for (int f = 0; f < 700; ++f) {
    names.push_back("f" + std::to_string(f) + ".txt");
    write_file(names.back(), words(random, 30));
  }
  write_file("_bad.txt", words(random, 30));
  names.push_back("_bad.txt");
  for (int f = 0; f < 40; ++f) {
    names.push_back("g" + std::to_string(f) + ".txt");
    write_file(names.back(), words(random, RUN_LINES / 2));
  }
  write_list(names);
  run_result result = expect_same_builds({"list.lst", "XXXXXXX", "IDX"});
  EXPECT_EQ(result.status, 1);
  EXPECT_NE(result.console.find("bad filename in hackfile"), std::string::npos) << result.console;
  EXPECT_GT(read_file("indxfile.log").size(), 64u * 1024);
}

TEST_F(wordcat_jobs_test, a_list_longer_than_what_is_held_in_memory) {
  // 9,000 entries of 36 bytes: the list goes to its temporary file, and the
  // test opens take it in several chunks; then the first file that cannot
  // be opened stands in a later chunk.
  std::filesystem::create_directory(dir() / "a_folder_of_a_longer_name");
  for (int f = 0; f < 3; ++f)
    write_file("a_folder_of_a_longer_name/t" + std::to_string(f) + ".txt",
               "words of text " + std::to_string(f) + "\r\n");
  std::string list;
  for (int i = 0; i < 9000; ++i)
    list += "a_folder_of_a_longer_name/t" + std::to_string(i % 3) + ".txt d" +
            std::to_string(100000 + i) + "\r\n";
  ASSERT_GT(list.size(), 256u * 1024);
  write_file("list.lst", list);
  run_result whole = expect_same_builds({"list.lst", "XXXXXXX", "IDX"});
  EXPECT_EQ(whole.status, 0);
  EXPECT_NE(whole.console.find("9000 documents encountered"), std::string::npos);

  size_t at = list.find("t2.txt d105000");
  write_file("list.lst", list.substr(0, at) + "missing.txt" + list.substr(at + 6));
  run_result refused = expect_same_builds({"list.lst", "XXXXXXX", "IDX"});
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.console.find("Testing file number: 5000\ncan't open textfile  "
                                 "a_folder_of_a_longer_name/missing.txt"),
            std::string::npos);
}

TEST_F(wordcat_jobs_test, first_listed_file_that_cannot_be_opened_is_the_one_reported) {
  // The opens are made on several threads: the report names the first in
  // list order, after the lines of the files before it.
  std::vector<std::string> names;
  for (int f = 0; f < 300; ++f) {
    names.push_back("f" + std::to_string(f) + ".txt");
    if (f == 180) continue;  // missing
    if (f == 240) {
      std::filesystem::create_directory(dir() / names.back());
      continue;
    }
    write_file(names.back(), "words of file " + std::to_string(f) + "\r\n");
  }
  write_list(names);
  run_result result = expect_same_builds({"list.lst", "XXXXXXX", "IDX"});
  EXPECT_EQ(result.status, 1);
  EXPECT_NE(result.console.find("Testing file number: 180\ncan't open textfile  f180.txt"),
            std::string::npos)
      << result.console;
}

// Distinct words of twelve letters, one a line: a run of 7000 of them is
// about 161,000 bytes.
std::string distinct_words(int words, int salt) {
  std::string text;
  for (int i = 0; i < words; ++i) {
    int n = i;
    for (int k = 0; k < 11; ++k, n /= 26) text.push_back(static_cast<char>('a' + n % 26));
    text.push_back(static_cast<char>('a' + salt % 26));
    text += "\r\n";
  }
  return text;
}

struct limited_case {
  const char *name;
  rlim_t bytes;                                          // the file-size limit
  std::vector<std::pair<std::string, std::string>> texts;  // listed in this order
  const char *marker;
  const char *console;  // what the sequential build's console holds
};

[[maybe_unused]] void PrintTo(const limited_case &c, std::ostream *os) { *os << c.name; }

std::string documents(int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += "word" + std::to_string(i % 10) + " SEPX ";
  return text;
}

// Ten runs of 150 distinct words, ten of 400, five of 50.
std::vector<std::pair<std::string, std::string>> intermediate_texts() {
  std::vector<std::pair<std::string, std::string>> texts;
  for (int f = 0; f < 25; ++f)
    texts.push_back({"i" + std::to_string(f) + ".txt", distinct_words(f < 10 ? 150 : f < 20 ? 400 : 50, f)});
  return texts;
}

// COUNT texts of WORDS distinct words each (of salt F for text F).
std::vector<std::pair<std::string, std::string>> many_texts(int count, int words) {
  std::vector<std::pair<std::string, std::string>> texts;
  for (int f = 0; f < count; ++f) texts.push_back({"m" + std::to_string(f) + ".txt", distinct_words(words, f)});
  return texts;
}

const limited_case limited_cases[] = {
    // 1500 title records, 150,000 bytes: the limit cuts the record it
    // always cut, and every later one is reported short too; the journal,
    // cut silently at the same size, holds what it always holds.
    {"title_records_past_the_limit", 100 * 1024, {{"docs.txt", documents(1500)}}, "SEPX",
     "\nlow count of chars_written\n"},
    // The third file's run does not fit: report 20, the runs workers wrote
    // for the files after it are gone.
    {"run_write_of_a_later_file",
     64 * 1024,
     {{"a.txt", "some words here\r\n"},
      {"b.txt", "other words there\r\n"},
      {"c.txt", distinct_words(7000, 2)},
      {"d.txt", distinct_words(2000, 3)},
      {"e.txt", distinct_words(2000, 4)},
      {"f.txt", distinct_words(2000, 5)}},
     "XXXXXXX",
     "\nfprintf error in hackfile"},
    // 25 runs: the intermediate pass's first output run fits, its second
    // does not; every run of the build is removed before it ends (the
    // third group's by the failure's cleanup).
    {"intermediate_run_past_the_limit", 64 * 1024, intermediate_texts(), "XXXXXXX",
     "\n ERROR writing to run file 00000001.BBB"},
    // 110 runs: the second intermediate pass's first output run does not
    // fit, while the first pass's runs are still being deleted.
    {"second_intermediate_pass_past_the_limit", 64 * 1024, many_texts(110, 40), "XXXXXXX",
     "\n ERROR writing to run file 00000000.CCC"},
    // 12 runs and 7,200 words: the alphabetic index of the final pass does
    // not fit, while the intermediate pass's runs are still being deleted.
    {"final_pass_after_an_intermediate_one_past_the_limit", 200 * 1024, many_texts(12, 600),
     "XXXXXXX", "\n ERROR printing to alpha_index_file"},
};

class limited_builds : public wordcat_jobs_test,
                       public ::testing::WithParamInterface<limited_case> {};

TEST_P(limited_builds, write_past_a_file_size_limit_shows_as_in_the_sequential_build) {
  const limited_case &c = GetParam();
  std::vector<std::string> names;
  for (const auto &text : c.texts) {
    write_file(text.first, text.second);
    names.push_back(text.first);
  }
  write_list(names);
  const rlim_t bytes = c.bytes;
  run_result result = expect_same_builds({"list.lst", c.marker, "IDX"}, [bytes] {
    std::signal(SIGXFSZ, SIG_DFL);  // wordcat ignores it itself
    struct rlimit limit = {bytes, bytes};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(126);
  });
  EXPECT_EQ(result.status, 1);
  EXPECT_NE(result.console.find(c.console), std::string::npos) << result.console;
}

INSTANTIATE_TEST_SUITE_P(limits, limited_builds, ::testing::ValuesIn(limited_cases),
                         [](const auto &info) { return std::string(info.param.name); });

}  // namespace

namespace {

TEST_F(wordcat_test, jobs_counts_that_are_none_give_the_usage_text) {
  // Nothing is written: the count is refused before the build begins.
  write_file("a.txt", "words\r\n");
  write_file("list", "a.txt\r\n");
  const std::vector<std::vector<std::string>> calls = {
      {"-j", "0", "list", "XXXXXXX", "IDX"},
      {"-j", "many", "list", "XXXXXXX", "IDX"},
      {"-j-1", "list", "XXXXXXX", "IDX"},
      {"-j"},
  };
  for (const auto &call : calls) {
    run_result r = run(call);
    EXPECT_EQ(r.status, 2) << call[1];
    EXPECT_NE(r.console.find("USAGE:"), std::string::npos) << call[1];
    EXPECT_NE(r.errors.find("number of workers"), std::string::npos) << r.errors;
  }
  setenv("WORDCAT_JOBS", "two", 1);
  run_result r = run({"list", "XXXXXXX", "IDX"});
  unsetenv("WORDCAT_JOBS");
  EXPECT_EQ(r.status, 2);
  // The most is the cores wordcat may use, never under 8.
  cpu_set_t cores;
  CPU_ZERO(&cores);
  ASSERT_EQ(sched_getaffinity(0, sizeof cores, &cores), 0);
  const std::string most = std::to_string(std::max(8, CPU_COUNT(&cores)));
  EXPECT_NE(r.errors.find("WORDCAT_JOBS is not a number of workers (1 to " + most + "): 'two'"),
            std::string::npos)
      << r.errors;
  EXPECT_EQ(files(), (std::set<std::string>{"a.txt", "list", "noise.wds"}));

  // Taken: a joined count, one above the most (held there), the variable.
  EXPECT_EQ(run({"-j3", "list", "XXXXXXX", "IDX"}).status, 0);
  EXPECT_EQ(run({"-j", "64", "list", "XXXXXXX", "IDX"}).status, 0);
  setenv("WORDCAT_JOBS", "2", 1);
  EXPECT_EQ(run({"list", "XXXXXXX", "IDX"}).status, 0);
  unsetenv("WORDCAT_JOBS");
}

}  // namespace
