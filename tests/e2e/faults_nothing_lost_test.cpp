// Nothing lost: wordcat never truncates, overwrites or deletes a file it was
// given to read. A source list or a listed file that is one of the files a
// build writes or deletes, under any name that leads to it (the same name,
// "./name", a symbolic or a hard link, a link under an output's name), is
// refused before anything is written; a build reads its inputs with "rb"
// only and leaves them as they were.
#include "faults_support.h"

#include <gmock/gmock.h>

#include <sys/stat.h>

namespace {

using ::testing::EndsWith;
using faults_e2e::fault_test;
using faults_e2e::file_map;
using wordcat_e2e::run_result;

const std::string banner = std::string(24, '\n') + "\nQuarry Indexer  version 1.52";

std::string refusal(const std::string &role, const std::string &input, const std::string &output) {
  return banner + "\n ERROR -- the " + role + " " + input + " is " + output +
         ", which this run writes or deletes: nothing is done";
}

// How the input is made to be the output.
enum class naming {
  same_name,      // the input is named as the output
  dot_slash,      // "./" and the output's name
  symlink,        // a symbolic link to the output
  hard_link,      // a hard link to the output
  output_symlink  // the output's name is a symbolic link to the input
};

struct clash_case {
  const char *name;
  const char *output;  // a name the build writes or deletes
  naming how;
  bool as_list;        // the source list (else a listed file) is the output
};

[[maybe_unused]] void PrintTo(const clash_case &c, std::ostream *os) { *os << c.name; }

const clash_case clash_cases[] = {
    {"first_run_list", "log.000", naming::same_name, false},
    {"later_run_list", "log.002", naming::same_name, false},
    {"run_file", "00000000.AAA", naming::same_name, false},
    {"far_run_file", "0000ffff.AAA", naming::dot_slash, false},
    {"merged_run_file", "00000003.CCC", naming::symlink, false},
    {"table_file", "IDX.tbl", naming::same_name, false},
    {"section_file", "IDX.sec", naming::hard_link, false},
    {"title_file", "IDX.TIB", naming::symlink, false},
    {"merge_log", "IDX.LGF", naming::dot_slash, false},
    {"alphabetic_index", "IDX.ALP", naming::hard_link, false},
    {"binary_index", "IDX.BIN", naming::output_symlink, false},
    {"journal", "indxfile.log", naming::same_name, false},
    {"error_log", "indxerr.log", naming::output_symlink, false},
    {"list_is_run_list", "log.000", naming::same_name, true},
    {"list_is_journal", "indxfile.log", naming::dot_slash, true},
    {"list_is_error_log", "indxerr.log", naming::hard_link, true},
    {"list_is_title_file", "IDX.TIB", naming::output_symlink, true},
};

class input_among_outputs : public fault_test,
                            public ::testing::WithParamInterface<clash_case> {};

TEST_P(input_among_outputs, is_refused_before_anything_is_written) {
  const clash_case &c = GetParam();
  const std::string text = "The cat sat on the mat.\r\n";
  std::filesystem::create_directory(dir() / "texts");
  write_file("texts/a.txt", text);
  // The file that is both: its name as given to wordcat.
  std::string input;
  switch (c.how) {
    case naming::same_name:
      input = c.output;
      write_file(c.output, text);
      break;
    case naming::dot_slash:
      input = std::string("./") + c.output;
      write_file(c.output, text);
      break;
    case naming::symlink:
      input = "texts/link";
      write_file(c.output, text);
      std::filesystem::create_symlink(std::string("../") + c.output, dir() / input);
      break;
    case naming::hard_link:
      input = "texts/hard";
      write_file(c.output, text);
      std::filesystem::create_hard_link(dir() / c.output, dir() / input);
      break;
    case naming::output_symlink:
      input = "texts/b.txt";
      write_file(input, text);
      std::filesystem::create_symlink(input, dir() / c.output);
      break;
  }
  std::string list_name = "list";
  if (c.as_list) {
    write_file(input, "texts/a.txt\r\n");
    list_name = input;
  } else {
    write_file("list", "texts/a.txt\r\n" + input + " its_description\r\n");
  }
  file_map before = snapshot();
  std::set<std::string> names_before = files();

  // A quoted separator would be reported into the error log: the refusal
  // comes first.
  for (const char *separator : {"XXXXXXX", "\"###\""}) {
    run_result r = run({list_name, separator, "IDX"});
    EXPECT_EQ(r.status, 1) << separator;
    EXPECT_EQ(r.console, refusal(c.as_list ? "list_of_files_file" : "textfile",
                                 c.as_list ? list_name : input, c.output))
        << separator;
    EXPECT_EQ(files(), names_before) << separator;
    EXPECT_EQ(snapshot(), before) << separator;
  }
}

INSTANTIATE_TEST_SUITE_P(clashes, input_among_outputs, ::testing::ValuesIn(clash_cases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(fault_test, an_index_name_with_a_folder_is_refused_before_anything_is_written) {
  // "out/IDX" would write IDX's files into out/, over the listed input
  // out/IDX.ALP, and the table and section files (base name "out") here.
  // The refusal is a console line: not even the error log is written.
  std::filesystem::create_directory(dir() / "out");
  write_file("out/IDX.ALP", "not an index\r\n");
  write_file("list", "out/IDX.ALP\r\n");
  file_map before = snapshot();
  std::set<std::string> names = files();
  run_result r = run({"list", "XXXXXXX", "out/IDX"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.console, banner + "\n ERROR -- the index name out/IDX holds a '/' (the index is made "
                                "in the current folder): nothing is done");
  EXPECT_EQ(read_file("out/IDX.ALP"), "not an index\r\n");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir() / "out"), {}), 1);
  EXPECT_EQ(snapshot(), before);
  EXPECT_EQ(files(), names);
}

TEST_F(fault_test, names_like_outputs_elsewhere_and_the_noise_file_are_indexed) {
  // Same names in another folder, a run-like name wordcat never writes, a
  // table file of another index, and "noise.wds" itself are plain inputs.
  std::filesystem::create_directory(dir() / "old");
  write_file("old/log.000", "archived run list words\r\n");
  write_file("old/IDX.ALP", "archived index words\r\n");
  write_file("00000000.aaa", "lower case extension words\r\n");
  write_file("log.0000", "four digit words\r\n");
  write_file("OTHER.tbl", "another table words\r\n");
  write_file("noise.wds", "the\r\n");
  write_file("list", "old/log.000\r\nold/IDX.ALP\r\n00000000.aaa\r\nlog.0000\r\nOTHER.tbl\r\n"
                     "noise.wds\r\n");
  file_map before = snapshot();
  run_result r = run({"list", "XXXXXXX", "IDX"});
  ASSERT_EQ(r.status, 0) << r.console;
  EXPECT_THAT(r.console, EndsWith("\n6 documents encountered    "));
  file_map after = snapshot();
  for (const auto &[name, bytes] : before) EXPECT_EQ(after[name], bytes) << name;
  EXPECT_EQ(read_file("old/log.000"), "archived run list words\r\n");
  EXPECT_EQ(read_file("old/IDX.ALP"), "archived index words\r\n");
}

TEST_F(fault_test, inputs_are_opened_read_only_and_left_as_they_were) {
  std::filesystem::create_directory(dir() / "texts");
  write_file("texts/a.txt", "alpha bravo charlie\r\n");
  write_file("texts/b.txt", "delta ### echo foxtrot\r\n");
  write_file("list", "texts/a.txt first\r\ntexts/b.txt second\r\n");
  const std::vector<std::string> inputs = {"list", "texts/a.txt", "texts/b.txt", "noise.wds"};
  std::map<std::string, std::pair<std::string, struct stat>> before;
  for (const auto &name : inputs) {
    struct stat info;
    ASSERT_EQ(stat((dir() / name).c_str(), &info), 0);
    before[name] = {read_file(name), info};
  }
  ASSERT_EQ(run({"list", "###", "IDX"}).status, 0);
  for (const auto &name : inputs) {
    struct stat info;
    ASSERT_EQ(stat((dir() / name).c_str(), &info), 0);
    EXPECT_EQ(read_file(name), before[name].first) << name;
    EXPECT_EQ(info.st_mtim.tv_sec, before[name].second.st_mtim.tv_sec) << name;
    EXPECT_EQ(info.st_mtim.tv_nsec, before[name].second.st_mtim.tv_nsec) << name;
    EXPECT_EQ(info.st_ino, before[name].second.st_ino) << name;
  }
  // Every open of an input in the journal is for reading.
  std::string journal = read_file("indxfile.log");
  std::regex open_entry("\r\nOPENING \\S+  (\\S+)  (\\S+)  ");
  int input_opens = 0;
  for (auto it = std::sregex_iterator(journal.begin(), journal.end(), open_entry);
       it != std::sregex_iterator(); ++it) {
    std::string path = (*it)[1];
    if (std::find(inputs.begin(), inputs.end(), path) == inputs.end()) continue;
    ++input_opens;
    EXPECT_EQ((*it)[2], "rb") << path;
  }
  // The list, two test-opens, two indexing opens, the noise file.
  EXPECT_EQ(input_opens, 6);
}

}  // namespace
