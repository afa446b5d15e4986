# ThreadSanitizer build of the whole tree, for the tests that run wordcat
# on several workers. Loaded at the end of project() by the preset "tsan"
# (CMAKE_PROJECT_INCLUDE; make tsan, part of make test):
#   cmake --preset tsan
#
# Every program and test program links thread_sanitizer_defaults.cpp:
# reports go to files under <build>/sanitizer-reports/ and a report ends the
# process with a status no test expects; cmake/run_sanitized_tests.sh fails
# when anything is in that folder afterwards.

set(QUARRY_SANITIZE_FLAGS -fsanitize=thread -fno-omit-frame-pointer)
add_compile_options(${QUARRY_SANITIZE_FLAGS})
add_link_options(-fsanitize=thread)

set(QUARRY_SANITIZER_REPORTS ${CMAKE_BINARY_DIR}/sanitizer-reports)
file(MAKE_DIRECTORY ${QUARRY_SANITIZER_REPORTS})

add_library(thread_sanitizer_defaults OBJECT
  ${CMAKE_CURRENT_LIST_DIR}/thread_sanitizer_defaults.cpp)
target_compile_definitions(thread_sanitizer_defaults PRIVATE
  QUARRY_SANITIZER_LOG="${QUARRY_SANITIZER_REPORTS}/report")
link_libraries(thread_sanitizer_defaults)
