#!/usr/bin/env bash
# Installs, with apt-get, the Debian packages the build needs and a fresh
# machine lacks; the Makefile runs it before every configure. A package that
# is there already costs a file test. When one cannot be installed (no
# apt-get, not root, no network) this says so and ends with status 0: CMake
# then stops with a message naming the package.
set -u

. "$(dirname "$0")/apt_install.bash"

need() {  # FILE PACKAGE WHAT: installs PACKAGE when FILE is missing
  [ -e "$1" ] && return 0
  echo "build: $3 is missing: installing Debian's package \"$2\" with apt-get ..." >&2
  apt_install "$2" ||
    echo "build: could not install \"$2\"; install it (apt-get install $2)" >&2
}

need /usr/include/unicode/uchar.h libicu-dev "ICU (reading UTF-8 text)"
need /usr/include/nlohmann/json.hpp nlohmann-json3-dev "nlohmann-json (wordfind's JSON output)"
need /usr/include/sqlite3.h libsqlite3-dev "SQLite (the catalogue of an index set)"
exit 0
