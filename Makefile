# The two commands: `make demo` and `make test`. Everything else is CMake's:
# each build folder is one of the configure presets of CMakePresets.json
# (default, release, debug, sanitize, tsan, fuzz), in the folder named here.
BUILD ?= build
JOBS  ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?=

.PHONY: all demo test programs configure clean

# A bare `make` builds the programs.
all: programs

# Debian packages a fresh machine lacks are installed first (the script
# says what it does, and costs a file test when they are there).
NEED_PACKAGES = bash cmake/need_packages.sh

configure:
	@$(NEED_PACKAGES)
	@cmake --preset default -B $(BUILD) $(CMAKE_FLAGS) >/dev/null

programs: configure
	@cmake --build $(BUILD) -j $(JOBS)

# `make test`: the normal build and its tests, then the sanitizer build and
# its tests, then a short pass of every fuzz target.
test: programs
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS)
	@$(MAKE) --no-print-directory sanitize
	@$(MAKE) --no-print-directory tsan
	@$(MAKE) --no-print-directory fuzz-programs
	@bash fuzz/run.sh $(FUZZ_BUILD) $(FUZZ_SHORT_SECONDS) $(JOBS) fresh

demo: programs
	@bash sample/demo.sh $(BUILD)

clean:
	rm -rf $(BUILD)

# Installs the programs into $(PREFIX)/bin, the manual pages into
# $(PREFIX)/share/man and the shell completion into
# $(PREFIX)/share/bash-completion/completions and
# $(PREFIX)/share/zsh/site-functions: make install PREFIX=$HOME/.local
PREFIX ?= /usr/local
.PHONY: install
install: programs
	@cmake --install $(BUILD) --prefix $(PREFIX)

# The whole tree with AddressSanitizer and UndefinedBehaviorSanitizer
# (warnings are errors), every unit and end-to-end test run under it; any
# sanitizer report fails the run.
ASAN_BUILD ?= build-asan
SANITIZE_CXX ?= clang++
.PHONY: sanitize
sanitize:
	@$(NEED_PACKAGES)
	@cmake --preset sanitize -B $(ASAN_BUILD) -DCMAKE_CXX_COMPILER=$(SANITIZE_CXX) >/dev/null
	@cmake --build $(ASAN_BUILD) -j $(JOBS)
	@bash cmake/run_sanitized_tests.sh $(ASAN_BUILD) $(JOBS)

# The tests of wordcat's workers (the -j builds against the sequential one)
# on a clang build with ThreadSanitizer; any report fails the run.
TSAN_BUILD ?= build-tsan
TSAN_TESTS ?= jobs|ordered_work|parallel_for|thread_guard|dotted_parts
.PHONY: tsan
tsan:
	@$(NEED_PACKAGES)
	@cmake --preset tsan -B $(TSAN_BUILD) -DCMAKE_CXX_COMPILER=$(SANITIZE_CXX) >/dev/null
	@cmake --build $(TSAN_BUILD) -j $(JOBS) --target wordcat e2e_tests indexer_tests
	@bash cmake/run_sanitized_tests.sh $(TSAN_BUILD) $(JOBS) '$(TSAN_TESTS)'

# libFuzzer targets of fuzz/ (clang): `make fuzz` runs each for
# FUZZ_SECONDS, `make test` for FUZZ_SHORT_SECONDS.
FUZZ_BUILD ?= build-fuzz
FUZZ_CXX ?= clang++
FUZZ_SECONDS ?= 60
FUZZ_SHORT_SECONDS ?= 4
.PHONY: fuzz fuzz-programs
fuzz-programs:
	@# a folder made when fuzz/ was a CMake project of its own is configured
	@# anew; what the fuzzers found there stays
	@if grep -qs '^CMAKE_HOME_DIRECTORY:INTERNAL=.*/fuzz$$' $(FUZZ_BUILD)/CMakeCache.txt; then \
	  rm -rf $(FUZZ_BUILD)/CMakeCache.txt $(FUZZ_BUILD)/CMakeFiles; fi
	@$(NEED_PACKAGES)
	@cmake --preset fuzz -B $(FUZZ_BUILD) -DCMAKE_CXX_COMPILER=$(FUZZ_CXX) >/dev/null
	@cmake --build $(FUZZ_BUILD) -j $(JOBS)

fuzz: fuzz-programs
	@bash fuzz/run.sh $(FUZZ_BUILD) $(FUZZ_SECONDS) $(JOBS) keep

# Release build in build-release, the benchmark corpora (kept there) and the
# table of timings side by side: bench/run_bench.sh. Not part of `make test`.
.PHONY: bench
bench:
	@BENCH_BUILD=$(or $(BENCH_BUILD),build-release) bash bench/run_bench.sh
