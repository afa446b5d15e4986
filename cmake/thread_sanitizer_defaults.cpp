// Runtime options compiled into every program of the ThreadSanitizer build
// (read before TSAN_OPTIONS, which can still override them): reports go to
// QUARRY_SANITIZER_LOG.<pid>, and a report ends the process with a status
// no test expects of a program.
extern "C" const char *__tsan_default_options() {
  return "exitcode=86:halt_on_error=1:log_path=" QUARRY_SANITIZER_LOG
         ":second_deadlock_stack=1";
}
