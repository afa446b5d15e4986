// The builder's two ways to report and end.
#include "indexer/reports.h"

#include "indexer/journal.h"

#include <cstdio>

void fail_report(const numbered_report &report, const char *second, const char *third) {
  report_error(report.code, report.text, second, third, FATAL_NUMBER);
  indexer_fail();
}

void fail_console_text(const std::string &text) {
  std::fputs(text.c_str(), stdout);
  indexer_fail();
}
