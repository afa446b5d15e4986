// The builder's two ways to report and end, and the end a worker's failure
// is carried to.
#include "indexer/reports.h"

#include "indexer/journal.h"

#include <cstdio>
#include <new>

void fail_report(const numbered_report &report, const char *second, const char *third) {
  // The texts are copied into strings, null as empty, because the caller's buffers may be gone
  // once the throw has unwound the worker's stack.
  if (!on_build_thread())
    throw worker_failure{true, report.code, report.text == nullptr ? "" : report.text,
                         second == nullptr ? "" : second, third == nullptr ? "" : third};
  report_error(report.code, report.text, second, third, FATAL_NUMBER);
  indexer_fail();
}

void fail_console_text(const std::string &text) {
  if (!on_build_thread()) throw worker_failure{false, 0, text, {}, {}};
  // TEXT is already formatted, so a percent sign in a file name prints as it stands.
  std::fputs(text.c_str(), stdout);
  indexer_fail();
}

// Rethrows FAULT to sort it by type. FAULT must not be null, and on a worker thread the fail calls
// below would throw again instead of ending the build.
void fail_with_fault(std::exception_ptr fault) {
  try {
    std::rethrow_exception(fault);
  } catch (const worker_failure &failure) {
    if (failure.numbered)
      fail_report({failure.code, failure.text.c_str()}, failure.second.c_str(),
                  failure.third.c_str());
    fail_console_text(failure.text);
  } catch (const std::bad_alloc &) {
    // This handler must stand before the std::exception one, its base class, which would otherwise
    // catch it.
    fail_console(reports::OUT_OF_MEMORY);
  } catch (const std::exception &error) {
    fail_console(reports::BUILD_FAULT, error.what());
  } catch (...) {
    fail_console(reports::BUILD_FAULT, "a failure of no known kind");
  }
}
