// wordfind over a set prints, byte for byte, what it prints for one plain
// index of the set's live files: for every layout, every output form and
// option over a few queries (document numbers, files, hits, titles, -n
// lines, -c counts, -r order, -l, -b, --json, --vimgrep, --path, -o), the
// status and both streams are the same. A member that is missing or
// damaged, and a catalogue that is missing or damaged, are named and give
// status 2 with nothing listed.
#include "finder/cli.h"

#include "tests/finder/finder_test_support.h"
#include "tests/finder/set_layout.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using finder_test::run_output;
using finder_test::run_wordfind;

const std::vector<std::vector<std::string>> &option_sets() {
  static const std::vector<std::vector<std::string>> all = {
      {},
      {"-n"},
      {"-c"},
      {"-r"},
      {"-r", "-n"},
      {"-l"},
      {"-b"},
      {"--json", "-n"},
      {"--json", "-r"},
      {"--vimgrep"},
      {"--path", "*charlie*"},
      {"-o", "-r"},
  };
  return all;
}

const std::vector<std::vector<std::string>> &word_sets() {
  static const std::vector<std::vector<std::string>> all = {
      {"harbour"},    {"keel", "harbour"}, {"quay", "undertow"}, {"only*"},
      {"only_bravo"}, {"nowhere"},         {"Zephyr", "of"},
      // a phrase and a NOT, answered in each member, then merged
      {"\"harbour quay\"", "-undertow"},
  };
  return all;
}

run_output wordfind_on(const std::string &dir, const std::string &name,
                       const std::vector<std::string> &options,
                       const std::vector<std::string> &words) {
  std::vector<std::string> args = {"-d", dir};
  args.insert(args.end(), options.begin(), options.end());
  args.push_back(name);
  args.insert(args.end(), words.begin(), words.end());
  return run_wordfind(args);
}

class set_cli_layouts : public ::testing::TestWithParam<set_layout::layout_case> {
 protected:
  scratch_dir scratch_{"set_cli_"};
  std::string dir_ = scratch_.path();
};

TEST_P(set_cli_layouts, a_set_lists_as_one_plain_index_of_its_live_files) {
  set_snapshot snapshot;
  ASSERT_NO_FATAL_FAILURE(set_layout::build(dir_, GetParam().members, snapshot));
  for (const auto &options : option_sets()) {
    for (const auto &words : word_sets()) {
      std::string what;
      for (const std::string &arg : options) what += arg + " ";
      for (const std::string &arg : words) what += arg + " ";
      SCOPED_TRACE(what);
      run_output plain = wordfind_on(dir_, "PLAIN", options, words);
      run_output set = wordfind_on(dir_, "S", options, words);
      EXPECT_EQ(set.status, plain.status);
      EXPECT_EQ(set.out, plain.out);
      EXPECT_EQ(set.err, plain.err);
      if (options.empty() && words.front() == "harbour") {
        EXPECT_NE(plain.out, "");  // every layout holds it live
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(layouts, set_cli_layouts, ::testing::ValuesIn(set_layout::layouts()),
                         [](const auto &info) { return std::string(info.param.name); });

class set_cli_faults : public ::testing::Test {
 protected:
  void SetUp() override {
    set_snapshot snapshot;
    ASSERT_NO_FATAL_FAILURE(set_layout::build(
        dir_, {{{"alpha.txt"}}, {{"bravo.txt"}}, {{"charlie.txt", true}, {"delta.txt"}}},
        snapshot));
  }
  scratch_dir scratch_{"set_cli_"};
  std::string dir_ = scratch_.path();
};

TEST_F(set_cli_faults, shows_set_numbers_and_leaves_dead_documents_out) {
  // alpha 1-2, bravo 3, delta 4 (charlie's three documents are dead);
  // alpha's second holds no HARBOUR.
  run_output got = wordfind_on(dir_, "S", {"-c"}, {"harbour"});
  EXPECT_EQ(got.out, "3\n");
  got = wordfind_on(dir_, "S", {}, {"only_delta"});
  EXPECT_EQ(got.out.substr(0, 2), "4\t");
  got = wordfind_on(dir_, "S", {}, {"charlie"});
  EXPECT_EQ(got.status, WORDFIND_EXIT_NONE);
  EXPECT_EQ(got.err, "wordfind: no document holds 'CHARLIE'\n");
}

TEST_F(set_cli_faults, reads_the_noise_words_the_members_were_built_with) {
  finder_test::write_bytes(dir_ + "/noise.wds", "harbour\n");  // beside the set: not its own
  finder_test::write_bytes(dir_ + "/S.set/m000001/noise.wds", "keel\n");
  run_output got = wordfind_on(dir_, "S", {"-c"}, {"keel", "harbour"});
  EXPECT_EQ(got.out, "3\n");
  EXPECT_EQ(got.err, "wordfind: 'keel' is left out: it is a noise word of " + dir_ +
                         "/S.set/m000001/noise.wds\n");
}

TEST_F(set_cli_faults, a_missing_or_damaged_member_is_named_and_nothing_listed) {
  struct fault {
    const char *name;
    const char *file;  // of the member folder S.set/m000002
    bool remove;       // else its bytes are made zeros
    const char *message;
  } faults[] = {
      {"member folder gone", "", true, "wordfind: set member S.set/m000002: "},
      {"postings gone", "member.BIN", true, "wordfind: set member S.set/m000002: "},
      {"postings zeroed", "member.BIN", false, "wordfind: set member S.set/m000002: "},
      {"table zeroed", "member.tbl", false, "wordfind: set member S.set/m000002: "},
  };
  std::string member = dir_ + "/S.set/m000002";
  std::string keep = dir_ + "/kept";
  for (const fault &f : faults) {
    SCOPED_TRACE(f.name);
    std::filesystem::remove_all(keep);
    std::filesystem::copy(member, keep, std::filesystem::copy_options::recursive);
    std::string target = member + (f.file[0] ? std::string("/") + f.file : "");
    if (f.remove) {
      std::filesystem::remove_all(target);
    } else {
      size_t size = std::filesystem::file_size(target);
      finder_test::write_bytes(target, std::string(size, '\0'));
    }
    for (const auto &options : {std::vector<std::string>{}, {"-c"}, {"-r", "-n"}}) {
      run_output got = wordfind_on(dir_, "S", options, {"harbour"});
      EXPECT_EQ(got.status, WORDFIND_EXIT_TROUBLE);
      EXPECT_EQ(got.out, "");
      EXPECT_EQ(got.err.rfind(f.message, 0), 0u) << got.err;
    }
    std::filesystem::remove_all(member);
    std::filesystem::rename(keep, member);
  }
  EXPECT_EQ(wordfind_on(dir_, "S", {}, {"harbour"}).status, WORDFIND_EXIT_FOUND);
}

TEST_F(set_cli_faults, a_missing_or_damaged_catalogue_is_named) {
  std::string catalogue = dir_ + "/S.set/" + SET_CATALOGUE_FILE;
  std::filesystem::remove(catalogue + "-wal");
  std::filesystem::remove(catalogue + "-shm");
  std::string bytes = finder_test::read_bytes(catalogue);
  finder_test::write_bytes(catalogue, std::string(bytes.size(), 'x'));
  run_output damaged = wordfind_on(dir_, "S", {}, {"harbour"});
  EXPECT_EQ(damaged.status, WORDFIND_EXIT_TROUBLE);
  EXPECT_EQ(damaged.out, "");
  EXPECT_NE(damaged.err.find(SET_CATALOGUE_FILE), std::string::npos) << damaged.err;
  std::filesystem::remove(catalogue);
  run_output missing = wordfind_on(dir_, "S", {"-c"}, {"harbour"});
  EXPECT_EQ(missing.status, WORDFIND_EXIT_TROUBLE);
  EXPECT_EQ(missing.out, "");
  EXPECT_NE(missing.err.find(SET_CATALOGUE_FILE), std::string::npos) << missing.err;
}

}  // namespace
