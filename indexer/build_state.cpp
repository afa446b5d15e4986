#include "indexer/build_state.h"

#include "indexer/journal.h"
#include "indexer/reports.h"
#include "indexer/run_name_set.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

build_state g_build;

namespace {

// Names of the run files created by this build and not yet deleted.
run_name_set &own_run_files() {
  static run_name_set names;
  return names;
}

std::vector<std::string> &own_run_lists() {
  static std::vector<std::string> names;
  return names;
}

}  // namespace

void note_run_list(const std::string &name) {
  std::vector<std::string> &names = own_run_lists();
  if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
}

const std::vector<std::string> &run_lists_of_build() { return own_run_lists(); }

void note_run_file(const std::string &name) { own_run_files().insert(name); }

bool forget_run_file(const std::string &name) { return own_run_files().erase(name); }

bool is_run_file_of_build(const std::string &name) { return own_run_files().contains(name); }

void build_state_reset() {
  own_run_files().clear();
  own_run_lists().clear();
  g_build.document_number = 0;
  std::memset(g_build.marker, 0, sizeof g_build.marker);
  g_build.read_buffer = nullptr;
}

void advance_document_number() {
  if (g_build.document_number >= INDEX_MAX_DOCUMENTS) {
    fail_console(reports::TOO_MANY_DOCUMENTS, static_cast<long>(INDEX_MAX_DOCUMENTS));
  }
  ++g_build.document_number;
}
