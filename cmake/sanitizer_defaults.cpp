// Runtime options compiled into every program of the sanitizer build. The
// runtimes call these hooks before reading ASAN_OPTIONS, UBSAN_OPTIONS and
// LSAN_OPTIONS, so the environment can still override any option, but a
// program started with a scrubbed environment keeps them.
//
// Reports go to QUARRY_SANITIZER_LOG.<pid> instead of the standard error,
// and a report ends the process with SANITIZER_EXIT_STATUS, a status no
// test expects of a program.

#define QUARRY_STRINGIZE2(x) #x
#define QUARRY_STRINGIZE(x) QUARRY_STRINGIZE2(x)

#define SANITIZER_EXIT_STATUS "86"
#define COMMON_OPTIONS \
  "exitcode=" SANITIZER_EXIT_STATUS ":log_path=" QUARRY_SANITIZER_LOG \
  ":print_stacktrace=1"

extern "C" const char *__asan_default_options() {
  return COMMON_OPTIONS ":detect_leaks=" QUARRY_STRINGIZE(QUARRY_DETECT_LEAKS)
         ":strict_string_checks=1:detect_stack_use_after_return=1"
         ":check_initialization_order=1:detect_invalid_pointer_pairs=0";
}

extern "C" const char *__ubsan_default_options() {
  return COMMON_OPTIONS ":halt_on_error=1";
}

extern "C" const char *__lsan_default_options() {
  return COMMON_OPTIONS;
}
