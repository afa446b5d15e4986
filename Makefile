# The two commands: `make demo` and `make test`. Everything else is CMake's.
BUILD ?= build
JOBS  ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?=

.PHONY: demo test programs configure clean

configure:
	@cmake -S . -B $(BUILD) $(CMAKE_FLAGS) >/dev/null

programs: configure
	@cmake --build $(BUILD) -j $(JOBS)

test: programs
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

demo: programs
	@bash sample/demo.sh $(BUILD)

clean:
	rm -rf $(BUILD)

# Installs the programs into $(PREFIX)/bin and the manual pages into
# $(PREFIX)/share/man: make install PREFIX=$HOME/.local
PREFIX ?= /usr/local
.PHONY: install
install: programs
	@cmake --install $(BUILD) --prefix $(PREFIX)
