# Sanitizer build of the whole tree: AddressSanitizer and
# UndefinedBehaviorSanitizer on every target, the first report ends the
# process. Loaded at the end of project() by the preset "sanitize"
# (CMAKE_PROJECT_INCLUDE; make sanitize):
#   cmake --preset sanitize
# so the top-level CMakeLists.txt needs no sanitizer knowledge.
#
# Every program and test program links sanitizer_defaults.cpp, which
# compiles in the runtime options: reports go to files under
# <build>/sanitizer-reports/ (so a report from a program under a terminal
# multiplexer or with a scrubbed environment is not lost) and a report ends
# the process with a status no test expects. `make test` empties that folder
# before the tests and fails when anything is in it afterwards.

set(QUARRY_SANITIZE_FLAGS
  -fsanitize=address,undefined
  -fno-sanitize-recover=all
  -fno-omit-frame-pointer)
add_compile_options(${QUARRY_SANITIZE_FLAGS})
add_link_options(-fsanitize=address,undefined)

set(QUARRY_SANITIZER_REPORTS ${CMAKE_BINARY_DIR}/sanitizer-reports)
file(MAKE_DIRECTORY ${QUARRY_SANITIZER_REPORTS})

# Leak checking stops the world with ptrace; where that is refused (a
# debugger or tracer above us, a sandbox) every process would end in a
# LeakSanitizer failure. Probe once with a program that leaks nothing and
# compile leak checking in only when it works here.
set(probe_src ${CMAKE_BINARY_DIR}/CMakeFiles/leak_probe.cpp)
file(WRITE ${probe_src} "#include <cstdlib>\nint main() { return std::getenv(\"NO_SUCH_VARIABLE_X\") != nullptr; }\n")
try_run(leak_probe_run leak_probe_compiled
  ${CMAKE_BINARY_DIR}/CMakeFiles/leak_probe ${probe_src}
  COMPILE_DEFINITIONS -fsanitize=address
  LINK_OPTIONS -fsanitize=address
  RUN_OUTPUT_VARIABLE leak_probe_output)
if(leak_probe_compiled AND leak_probe_run EQUAL 0)
  set(QUARRY_DETECT_LEAKS 1)
else()
  set(QUARRY_DETECT_LEAKS 0)
  message(WARNING "LeakSanitizer does not work here (${leak_probe_output}); leak checking is off")
endif()

add_library(sanitizer_defaults OBJECT ${CMAKE_CURRENT_LIST_DIR}/sanitizer_defaults.cpp)
target_compile_definitions(sanitizer_defaults PRIVATE
  QUARRY_SANITIZER_LOG="${QUARRY_SANITIZER_REPORTS}/report"
  QUARRY_DETECT_LEAKS=${QUARRY_DETECT_LEAKS})
# Every target made after this line links the defaults (static libraries
# carry them, programs take them once).
link_libraries(sanitizer_defaults)
