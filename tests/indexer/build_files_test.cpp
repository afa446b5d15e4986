// The registry of the files a build creates: what each way of ending
// removes, by the state each file is held in.
#include "build_test_support.h"
#include "indexer/build_files.h"

#include <unistd.h>

#include <string>
#include <vector>

namespace {

// Names by the state the registry holds them in, and files it does not hold.
struct held_files {
  // Noted ahead but never issued: these go when a pass is stopped, and at a failure too.
  std::vector<std::string> ahead = {"00000004.AAA", "00000005.AAA"};
  std::vector<std::string> issued = {"00000000.AAA", "00000001.BBB"};
  // Issuing has to take the name out of the ahead state, so that stopping a pass no longer removes
  // the file.
  std::vector<std::string> ahead_then_issued = {"00000002.AAA"};
  std::vector<std::string> used_up = {"00000003.AAA"};
  std::vector<std::string> lists = {"log.000", "log.001"};
  std::vector<std::string> temporaries = {"IDX.ALP.tmp", "IDX.tbl.tmp"};
  // Never noted, though several have the same form as noted names; each of the endings must leave
  // them.
  std::vector<std::string> others = {"00000009.AAA", "log.002", "IDX.ALP", "indxfile.log",
                                     "IDX.BIN.tmp"};
};

class build_files_test : public build_test::work_dir {
 protected:
  static void make_held(const held_files &f) {
    auto make = [](const std::string &name) { write_file(name, "x"); };
    for (const auto &name : f.ahead) note_run_file_ahead(name), make(name);
    for (const auto &name : f.issued) note_run_file(name), make(name);
    for (const auto &name : f.ahead_then_issued) note_run_file_ahead(name), make(name);
    for (const auto &name : f.ahead_then_issued) note_run_file(name);
    // Using up a run changes only its state; the file stays on disk until one of the removing
    // calls takes it.
    for (const auto &name : f.used_up) note_run_file(name), make(name), use_up_run_file(name);
    for (const auto &name : f.lists) note_run_list(name), make(name);
    for (const auto &name : f.temporaries) note_temporary(name), make(name);
    for (const auto &name : f.others) make(name);
  }
};

TEST_F(build_files_test, each_end_removes_the_files_of_its_states) {
  struct end_case {
    const char *name;
    void (*end)();
    // One flag for each state, true where the files must be gone. Runs noted ahead and then issued
    // are checked against the issued flag.
    bool ahead, issued, used_up, lists, temporaries;  // which of them go
  };
  const end_case ends[] = {
      {"a_pass_stopped", [] { remove_run_files_ahead(); }, true, false, false, false, false},
      {"used_up_runs_deleted", [] { remove_used_up_run_files(3); }, false, false, true, false,
       false},
      {"a_failure", [] { remove_build_files(); }, true, true, true, true, true},
      {"a_failure_during_the_install",
       [] {
         // Once the install has begun, a failure keeps the temporaries, because the next build
         // completes a cut-short install from them.
         temporaries_installing(true);
         remove_build_files();
       },
       true, true, true, true, false},
  };
  for (const end_case &c : ends) {
    SCOPED_TRACE(c.name);
    // The registry outlasts a round of this loop, so names noted for the previous case must be
    // dropped first.
    build_files_reset();
    held_files f;
    make_held(f);
    EXPECT_TRUE(temporaries_made());
    c.end();
    auto expect = [&](const std::vector<std::string> &names, bool gone) {
      for (const auto &name : names) {
        EXPECT_EQ(file_exists(name), !gone) << name;
        // Clears the file for the next case; where it is already gone, the call fails and nothing
        // changes.
        unlink(name.c_str());
      }
    };
    expect(f.ahead, c.ahead);
    expect(f.issued, c.issued);
    expect(f.ahead_then_issued, c.issued);
    expect(f.used_up, c.used_up);
    expect(f.lists, c.lists);
    expect(f.temporaries, c.temporaries);
    expect(f.others, false);
  }
}

TEST_F(build_files_test, issued_and_used_up_runs_are_the_builds_until_forgotten) {
  note_run_file_ahead("00000000.AAA");
  EXPECT_FALSE(is_run_file_of_build("00000000.AAA"));  // ahead: not issued yet
  note_run_file("00000000.AAA");
  EXPECT_TRUE(is_run_file_of_build("00000000.AAA"));
  // Only an issued run can be used up, so the first call succeeds and the second returns false. A
  // used-up run can't be forgotten either.
  EXPECT_TRUE(use_up_run_file("00000000.AAA"));
  EXPECT_FALSE(is_run_file_of_build("00000000.AAA"));
  EXPECT_FALSE(use_up_run_file("00000000.AAA"));
  EXPECT_FALSE(forget_run_file("00000000.AAA"));
  forget_temporaries();
  EXPECT_FALSE(temporaries_made());
}

TEST_F(build_files_test, the_start_removes_what_a_killed_build_left_and_no_other_file) {
  // The run names that go have eight hex digits and one letter three times over; 00000000.ABA
  // breaks that pattern and stays.
  for (const char *name : {"00000000.AAA", "0000ffff.ZZZ", "log.000", "log.017", "IDX.ALP.tmp",
                           "IDX.tmp", "IDX.ALP", "notes.txt", "00000000.ABA"})
    write_file(name, "x");
  write_file("kept.txt", "x");
  // This name and the next have the form of a run file, but a file with a second hard link and a
  // symbolic link are both left alone.
  ASSERT_EQ(link("kept.txt", "00000001.AAA"), 0);  // a file of two links
  ASSERT_EQ(symlink("kept.txt", "00000002.AAA"), 0);
  // Run files and run lists are found by the form of their names, while temporaries go only if
  // listed here. IDX.BIN.tmp does not exist, which must do no harm.
  remove_files_left({"IDX.ALP.tmp", "IDX.tmp", "IDX.BIN.tmp"});
  for (const char *name : {"00000000.AAA", "0000ffff.ZZZ", "log.000", "log.017", "IDX.ALP.tmp",
                           "IDX.tmp"})
    EXPECT_FALSE(file_exists(name)) << name;
  // symlink_status looks at the link itself, so the check on 00000002.AAA does not depend on its
  // target.
  for (const char *name : {"IDX.ALP", "notes.txt", "00000000.ABA", "kept.txt", "00000001.AAA",
                           "00000002.AAA"})
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::symlink_status(name))) << name;
}

}  // namespace
