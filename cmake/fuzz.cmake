# Settings of the fuzz build (QUARRY_FUZZ, preset "fuzz"): included right
# after project(), before any target is made.
#
# Every library is compiled with libFuzzer's coverage instrumentation but
# without its main (fuzzer-no-link), and everything with AddressSanitizer and
# UndefinedBehaviorSanitizer; the first report ends the run. The targets of
# fuzz/ add libFuzzer's main. fuzz/run.sh runs them over their seeds in
# fuzz/corpus/<target>/.
if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  message(FATAL_ERROR "the fuzz targets need clang++ (libFuzzer): -DCMAKE_CXX_COMPILER=clang++")
endif()
set(CMAKE_CXX_FLAGS_RELWITHDEBINFO "-O1 -g")
add_compile_options(-fno-omit-frame-pointer
  -fsanitize=address,undefined -fno-sanitize-recover=all -fsanitize=fuzzer-no-link)
add_link_options(-fsanitize=address,undefined)
# The fuzz build has no tests (and so needs no GoogleTest).
set(QUARRY_TESTS OFF)
