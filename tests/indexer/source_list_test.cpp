// The source list held once read: in memory while it is short, in a
// temporary file without a name once it is long, and in memory again when
// that file refuses a write; the entries read back are those of the list
// in every case, for every reader, and a build gives the same files.
#include "build_test_support.h"

#include "indexer/jobs.h"

#include <sys/resource.h>

#include <csignal>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using build_test::capture_console;
using build_test::captured_console;

class source_list_test : public build_test::work_dir {
 protected:
  void TearDown() override {
    source_list_set_held(0);
    set_build_jobs(1);
    work_dir::TearDown();
  }

  // A list of COUNT entries (every third without a description, the others
  // with words after it, one path of 5000 bytes) and the entries it names.
  std::vector<source_entry> write_list(int count) {
    std::vector<source_entry> entries;
    std::string list;
    for (int i = 0; i < count; ++i) {
      source_entry entry{"t" + std::to_string(i) + ".txt", i % 3 == 0 ? "" : "d" + std::to_string(i)};
      if (i == count / 2) entry.path = std::string(5000, 'p');
      list += "  " + entry.path +
              (entry.description.empty() ? "" : "\t" + entry.description + " more words") + "\r\n";
      entries.push_back(entry);
    }
    write_file("list", list);
    return entries;
  }

  static std::vector<source_entry> read_back() {
    std::vector<source_entry> got;
    source_list_reader reader;
    for (source_entry entry; reader.next(entry);) got.push_back(entry);
    return got;
  }

  static void expect_entries(const std::vector<source_entry> &got,
                             const std::vector<source_entry> &expected) {
    ASSERT_EQ(got.size(), expected.size());
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].path, expected[i].path) << i;
      EXPECT_EQ(got[i].description, expected[i].description) << i;
    }
  }
};

TEST_F(source_list_test, entries_read_back_from_memory_and_from_disk) {
  const std::vector<source_entry> expected = write_list(3000);
  for (size_t held : {size_t{0}, size_t{1}, size_t{20000}}) {
    source_list_reset();
    source_list_set_held(held);
    ASSERT_TRUE(load_source_list("list"));
    EXPECT_EQ(source_list_on_disk(), held != 0) << held;
    EXPECT_EQ(source_list_count(), expected.size());
    expect_entries(read_back(), expected);
    // two readers at once, each at its own place
    source_list_reader first, second;
    source_entry a, b;
    ASSERT_TRUE(first.next(a));
    for (size_t i = 0; i < expected.size(); ++i) {
      ASSERT_TRUE(second.next(b));
      EXPECT_EQ(b.path, expected[i].path);
    }
    EXPECT_FALSE(second.next(b));
    ASSERT_TRUE(first.next(a));
    EXPECT_EQ(a.path, expected[1].path);
  }
}

TEST_F(source_list_test, a_refused_write_keeps_the_entries_in_memory) {
  const std::vector<source_entry> expected = write_list(3000);
  EXPECT_EXIT(
      {
        // the temporary file may take 16 KB: the rest is refused
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit;
        limit.rlim_cur = 16 * 1024;
        limit.rlim_max = RLIM_INFINITY;
        setrlimit(RLIMIT_FSIZE, &limit);
        source_list_set_held(1);
        bool loaded = load_source_list("list");
        std::vector<source_entry> got = read_back();
        bool same = got.size() == expected.size();
        for (size_t i = 0; same && i < got.size(); ++i)
          same = got[i].path == expected[i].path && got[i].description == expected[i].description;
        std::exit(loaded && !source_list_on_disk() && same ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST_F(source_list_test, a_build_of_a_list_on_disk_writes_what_one_in_memory_does) {
  std::string list;
  for (int i = 0; i < 300; ++i) {
    std::string name = "t" + std::to_string(i) + ".txt";
    write_file(name, "word" + std::to_string(i) + " common text\r\n");
    list += name + " d" + std::to_string(i) + "\r\n";
  }
  write_file("list", list);
  const char *outputs[] = {"IDX.tbl", "IDX.sec", "log.000", "IDX.TIB", ERROR_LOG_NAME};
  for (int jobs : {1, 3}) {
    std::vector<std::string> files[2];
    for (int on_disk = 0; on_disk < 2; ++on_disk) {
      unsigned char *buffer = g_build.read_buffer;
      build_state_reset();
      g_build.read_buffer = buffer;
      journal_reset();
      splitter_reset();
      titles_reset();
      noise_reset();
      scanner_start_file();
      index_files_reset();
      source_list_reset();
      set_build_jobs(jobs);
      source_list_set_held(on_disk ? 1 : 0);
      set_marker("none");
      capture_console();
      process_file_list("list", "log.000", "DEFAULT_DIR", "AAA", "IDX");
      captured_console();
      journal_reset();  // writes what is gathered
      titles_reset();   // closes the title file
      for (const char *name : outputs) files[on_disk].push_back(read_file(name));
    }
    for (size_t i = 0; i < std::size(outputs); ++i) {
      EXPECT_FALSE(files[0][i].empty()) << outputs[i];
      EXPECT_EQ(files[1][i], files[0][i]) << outputs[i] << " -j " << jobs;
    }
    EXPECT_EQ(count_file_lines("IDX.tbl"), 300);
  }
}

}  // namespace
