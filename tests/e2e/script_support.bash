# The set-up of the end-to-end shell scripts, sourced first: the build
# folder (the script's $1, else build), the source tree, the programs, a
# scratch folder removed at exit, and fail, which marks the run failed;
# the script ends with `exit $status`.
set -u
build=$(cd "${1:-build}" && pwd)
top=$(cd "$(dirname "$0")/../.." && pwd)
wordcat=$build/wordcat
wordfind=$build/wordfind
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
status=0
fail() { echo "FAIL: $*"; status=1; }
