// Times quarry's answer to a key: the search screen runs on a backend of
// scripted keys over a real index, and for each timed key the time from
// the key being handed over to the screen asking for the next one (the
// look-up, the list and the preview drawn) is taken. A benchmark tool of
// `make bench`, not a test.
//
//   quarry_keys DIR NAME COUNT FIELD KEY
//
// The screen opens with FIELD typed (the cursor at its end); then KEY (one
// character) and Backspace alternate COUNT times each, and only KEY's
// answers count: with KEY a blank, the words of FIELD are looked up as
// they stand, with a letter, the last word plus KEY as a prefix. Prints
// "MEDIAN_MS WORST_MS DOCUMENTS FIRST_MS" on one line, FIRST_MS the time
// from the screen's start to its first answer (FIELD looked up as typed,
// the cursor at its end: what a key that completes it costs when nothing
// of it was asked before).
#include "ui/kit/backend.h"
#include "ui/kit/terminal_map.h"
#include "finder/text_hits.h"
#include "quarry/screen.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using clock_type = std::chrono::steady_clock;

class timing_backend : public kit_backend {
 public:
  timing_backend(int count, uint16_t key) : left_(count), key_(key) {}
  void present(const kit_grid &, int, int, bool) override {}
  bool key_waiting() override { return false; }
  void wait_ticks(int) override {}
  uint16_t key_read() override {
    auto now = clock_type::now();
    if (first < 0) first = std::chrono::duration<double, std::milli>(now - started).count();
    if (timing_) {
      std::chrono::duration<double, std::milli> took = now - handed_;
      samples.push_back(took.count());
      timing_ = false;
    }
    uint16_t next;
    if (left_ == 0) {
      next = KC_ESC;
    } else if (!typed_) {
      next = key_;
      typed_ = true;
      timing_ = true;
    } else {
      next = KC_BACKSPACE;
      typed_ = false;
      --left_;
    }
    handed_ = clock_type::now();
    return next;
  }
  std::vector<double> samples;
  clock_type::time_point started = clock_type::now();
  double first = -1;

 private:
  int left_;
  uint16_t key_;
  bool typed_ = false, timing_ = false;
  clock_type::time_point handed_;
};

}  // namespace

int main(int argc, char **argv) {
  if (argc != 6 || std::string(argv[5]).size() != 1) {
    std::fprintf(stderr, "usage: quarry_keys DIR NAME COUNT FIELD KEY\n");
    return 2;
  }
  index_set index;
  index_names names = index_file_names(argv[1], argv[2]);
  try {
    index_open(index, names);
  } catch (const index_error &e) {
    std::fprintf(stderr, "quarry_keys: %s\n", e.what());
    return 2;
  }
  quarry_search search;
  search.index = &index;
  search.index_dir = argv[1];
  search.index_time = text_index_time(index);
  timing_backend backend(std::atoi(argv[3]), terminal_key_of_char(argv[5][0]));
  kit_attach(&backend);
  std::string message;
  // The answer to the last timed key is what the list shows before Esc;
  // look it up once more to report its size.
  backend.started = clock_type::now();
  quarry_end end = quarry_screen(search, argv[4], message);
  kit_attach(nullptr);
  if (end != quarry_end::done) {
    std::fprintf(stderr, "quarry_keys: %s\n", message.c_str());
    return 2;
  }
  quarry_look_up(search, std::string(argv[4]) + argv[5], argv[5][0] != ' ');
  std::vector<double> s = backend.samples;
  if (s.empty()) return 2;
  std::sort(s.begin(), s.end());
  double median = s.size() % 2 ? s[s.size() / 2] : (s[s.size() / 2 - 1] + s[s.size() / 2]) / 2;
  std::printf("%.2f %.2f %zu %.2f\n", median, s.back(), search.rows.size(), backend.first);
  index_close(index);
  return 0;
}
