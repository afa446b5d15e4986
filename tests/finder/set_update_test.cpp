// wordfind over a set that wordcat --update keeps answers, after every step
// of a table of update sequences (files added, changed, removed, changed
// back, members merged, a file moving to a later member), byte for byte as
// one plain index of the set's live files in set order; and a reader that
// holds its snapshot while an update replaces and removes the members goes
// on answering from it.
#include "finder/cli.h"
#include "finder/set_search.h"

#include "set/catalogue.h"
#include "set/layout.h"
#include "tests/finder/finder_test_support.h"
#include "tests/finder/set_layout.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace {

using finder_test::run_output;
using finder_test::run_wordfind;

// One update: texts written first (NAME and its version: 1 is the
// layout's text, others a text of their own), then the list updated with.
struct update_step {
  std::vector<std::pair<std::string, int>> writes;
  std::vector<std::string> listed;
};

struct update_sequence {
  const char *name;
  std::vector<update_step> steps;
};

const std::vector<update_sequence> &sequences() {
  static const std::vector<update_sequence> all = [] {
    std::vector<update_sequence> made = {
        {"add",
         {{{{"alpha.txt", 1}, {"bravo.txt", 1}}, {"alpha.txt", "bravo.txt"}},
          {{{"charlie.txt", 1}}, {"alpha.txt", "bravo.txt", "charlie.txt"}}}},
        {"change",
         {{{{"alpha.txt", 1}, {"bravo.txt", 1}, {"charlie.txt", 1}},
           {"alpha.txt", "bravo.txt", "charlie.txt"}},
          {{{"bravo.txt", 2}}, {"alpha.txt", "bravo.txt", "charlie.txt"}}}},
        {"remove",
         {{{{"alpha.txt", 1}, {"bravo.txt", 1}, {"charlie.txt", 1}},
           {"alpha.txt", "bravo.txt", "charlie.txt"}},
          {{}, {"alpha.txt", "charlie.txt"}}}},
        {"change_back",
         {{{{"alpha.txt", 1}, {"bravo.txt", 1}}, {"alpha.txt", "bravo.txt"}},
          {{{"bravo.txt", 2}}, {"alpha.txt", "bravo.txt"}},
          {{{"bravo.txt", 1}}, {"alpha.txt", "bravo.txt"}}}},
        {"moved_to_a_later_member",
         {{{{"alpha.txt", 1}, {"bravo.txt", 1}, {"delta.txt", 1}},
           {"alpha.txt", "bravo.txt", "delta.txt"}},
          {{}, {"bravo.txt", "delta.txt"}},
          {{{"echo.txt", 1}}, {"alpha.txt", "bravo.txt", "delta.txt", "echo.txt"}}}},
    };
    // One file more at each update: small members, merged once enough of
    // them stand, and a change among them.
    update_sequence merge{"merged", {}};
    std::vector<std::string> listed;
    int step = 0;
    for (const auto &[name, documents] : set_layout::texts()) {
      listed.push_back(name);
      merge.steps.push_back({{{name, 1}}, listed});
      if (++step == 4) merge.steps.push_back({{{"alpha.txt", 2}}, listed});
    }
    for (int extra = 0; extra < 3; extra++) {
      std::string name = "extra" + std::to_string(extra) + ".txt";
      listed.push_back(name);
      merge.steps.push_back({{{name, 2}}, listed});
    }
    made.push_back(merge);
    return made;
  }();
  return all;
}

const std::vector<std::vector<std::string>> &option_sets() {
  static const std::vector<std::vector<std::string>> all = {
      {}, {"-n"}, {"-c"}, {"-r"}, {"-l"}, {"--json", "-r", "-n"}, {"-o", "-b"},
  };
  return all;
}

const std::vector<std::vector<std::string>> &word_sets() {
  static const std::vector<std::vector<std::string>> all = {
      {"harbour"}, {"keel", "harbour"}, {"only*"}, {"changed"}, {"bravo"}, {"quay", "zephyr"},
  };
  return all;
}

class set_updates : public ::testing::TestWithParam<update_sequence> {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(dir_ + "/texts");
    finder_test::write_bytes(dir_ + "/noise.wds", "");
  }

  // Text NAME in VERSION: the layout's for 1, else a text of its own.
  void write_text(const std::string &name, int version) {
    std::string text;
    auto known = set_layout::texts().find(name);
    if (version == 1 && known != set_layout::texts().end()) {
      text = set_layout::text_of(known->second);
    } else {
      text = "Changed " + name + " version " + std::to_string(version) +
             "\nharbour only_changed\n" + std::string(set_layout::MARKER) +
             "\nIts second part\nkeel changed\n";
    }
    finder_test::write_bytes(dir_ + "/texts/" + name, text);
  }

  void run_wordcat(const std::string &arguments) {
    std::string command = "cd '" + dir_ + "' && '" QUARRY_BINARY_DIR "/wordcat' -q " + arguments +
                          " >/dev/null 2>&1 </dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
  }

  void update(const std::vector<std::string> &names) {
    std::string list;
    for (const std::string &name : names) list += "texts/" + name + "\n";
    finder_test::write_bytes(dir_ + "/list.lst", list);
    ASSERT_NO_FATAL_FAILURE(
        run_wordcat("--update list.lst '" + std::string(set_layout::MARKER) + "' S"));
  }

  // The set's live files in set order, as its catalogue lists them.
  std::vector<std::string> live_files() {
    set_catalogue catalogue;
    catalogue_state state;
    std::string message;
    EXPECT_TRUE(catalogue.open(set_file(dir_, "S", SET_CATALOGUE_FILE), false, message)) << message;
    EXPECT_TRUE(catalogue.read(state, message)) << message;
    std::vector<std::string> live;
    for (const catalogue_file &file : state.files) {
      if (file.live && file.member != 0) live.push_back(file.path);
    }
    return live;
  }

  // PLAIN, one index of the set's live files in set order.
  void build_plain() {
    std::string list;
    for (const std::string &path : live_files()) list += path + "\n";
    finder_test::write_bytes(dir_ + "/plain.lst", list);
    ASSERT_NO_FATAL_FAILURE(
        run_wordcat("plain.lst '" + std::string(set_layout::MARKER) + "' PLAIN"));
  }

  run_output wordfind_on(const std::string &name, const std::vector<std::string> &options,
                         const std::vector<std::string> &words) {
    std::vector<std::string> args = {"-d", dir_};
    args.insert(args.end(), options.begin(), options.end());
    args.push_back(name);
    args.insert(args.end(), words.begin(), words.end());
    return run_wordfind(args);
  }

  void expect_as_plain() {
    ASSERT_NO_FATAL_FAILURE(build_plain());
    for (const auto &options : option_sets()) {
      for (const auto &words : word_sets()) {
        std::string what;
        for (const std::string &arg : options) what += arg + " ";
        for (const std::string &arg : words) what += arg + " ";
        SCOPED_TRACE(what);
        run_output plain = wordfind_on("PLAIN", options, words);
        run_output set = wordfind_on("S", options, words);
        EXPECT_EQ(set.status, plain.status);
        EXPECT_EQ(set.out, plain.out);
        EXPECT_EQ(set.err, plain.err);
      }
    }
  }

  scratch_dir scratch_{"set_update_"};
  std::string dir_ = scratch_.path();
};

TEST_P(set_updates, every_step_answers_as_one_plain_index_of_the_live_files) {
  size_t number = 0;
  for (const update_step &step : GetParam().steps) {
    SCOPED_TRACE("update " + std::to_string(++number));
    for (const auto &[name, version] : step.writes) write_text(name, version);
    ASSERT_NO_FATAL_FAILURE(update(step.listed));
    ASSERT_NO_FATAL_FAILURE(expect_as_plain());
  }
  if (std::string(GetParam().name) == "merged") {
    // One member was made at each update; merges left fewer.
    set_snapshot snapshot;
    std::string message;
    ASSERT_TRUE(set_read_snapshot(dir_, "S", snapshot, message)) << message;
    EXPECT_LT(snapshot.members.size(), GetParam().steps.size() / 2);
  }
}

INSTANTIATE_TEST_SUITE_P(sequences, set_updates, ::testing::ValuesIn(sequences()),
                         [](const auto &info) { return std::string(info.param.name); });

// What a look-up over SET gives, document by document.
std::vector<std::string> answers_of(set_search &set) {
  std::vector<std::string> answers;
  for (const char *word : {"harbour", "keel", "only*"}) {
    lookup_result result =
        set_search_run(set, {lookup_cut(word)}, lookup_mode::all, {lookup_naming::all, true, true});
    std::vector<double> scores = set_search_scores(set, result);
    for (size_t i = 0; i < result.documents.size(); i++) {
      const lookup_document &d = result.documents[i];
      answers.push_back(std::string(word) + " " + std::to_string(d.number) + " " + d.path + " " +
                        d.title + " " + std::to_string(d.hits.size()) + " " +
                        std::to_string(scores[i]));
    }
  }
  return answers;
}

class set_reader_during_updates : public set_updates {};

TEST_F(set_reader_during_updates, keeps_answering_from_its_snapshot) {
  for (const char *name : {"alpha.txt", "bravo.txt", "charlie.txt", "delta.txt", "echo.txt"}) {
    write_text(name, 1);
  }
  ASSERT_NO_FATAL_FAILURE(update({"alpha.txt", "bravo.txt", "charlie.txt"}));
  set_search held;
  std::string message;
  ASSERT_TRUE(set_search_open_named(held, dir_, "S", message)) << message;
  std::vector<std::string> before = answers_of(held);
  ASSERT_FALSE(before.empty());
  std::vector<std::string> folders;
  for (const set_search_member &member : held.members)
    folders.push_back(dir_ + "/" + member.folder);

  // Updates that leave none of the held members' files live (their texts
  // stay as they were): the members are dropped and their folders removed
  // while the reader holds them.
  ASSERT_NO_FATAL_FAILURE(update({"delta.txt"}));
  ASSERT_NO_FATAL_FAILURE(update({"delta.txt", "echo.txt"}));
  for (const std::string &folder : folders) {
    EXPECT_FALSE(std::filesystem::exists(folder)) << folder << " was not removed";
  }
  EXPECT_EQ(answers_of(held), before);
  EXPECT_GT(set_generation_now(dir_, "S"), held.generation);

  // A reader that starts now sees the new set.
  set_search fresh;
  ASSERT_TRUE(set_search_open_named(fresh, dir_, "S", message)) << message;
  EXPECT_NE(answers_of(fresh), before);
  ASSERT_NO_FATAL_FAILURE(expect_as_plain());
}

}  // namespace
