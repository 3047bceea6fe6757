#!/usr/bin/env bash
# make conform: checks builds of the program, or source files of it built
# here exactly as main.cpp is, with the test suite's behaviour checks. Each
# argument holds one or more paths; shell globs in them are expanded.
#
#   scripts/conform.sh PROGRAMS ''    or    scripts/conform.sh '' SOURCES
#
# BUILD_DIR, JOBS, CMAKE_ARGS and SANDBOX (on or off) come from the Makefile.
set -euo pipefail
cd "$(dirname "$0")/.."
programs=${1:-}
sources=${2:-}
build_dir=${BUILD_DIR:-build}
jobs=${JOBS:-2}
read -r -a cmake_args <<<"${CMAKE_ARGS:-}"

usage() {
  echo "usage: make conform PROGRAM='path/to/binary ...'   or   make conform SOURCE='path/to/file.cpp ...'" >&2
  exit 2
}
if [ -n "$programs" ] && [ -n "$sources" ]; then usage; fi
if [ -z "$programs" ] && [ -z "$sources" ]; then usage; fi

# Word splitting and globbing, as on a command line; a glob that matches
# nothing stays as it is, and the checker says that no such file exists.
case "${SANDBOX:-on}" in
  on) sandbox=() ;;
  off) sandbox=(--unsandboxed) ;;
  *) echo "conform: SANDBOX is on or off, not '$SANDBOX'" >&2; exit 2 ;;
esac

kind=--program
list=$programs
if [ -n "$sources" ]; then kind=--source; list=$sources; fi
items=()
read -r -a words <<<"$list"
for word in "${words[@]}"; do
  # shellcheck disable=SC2206 # the glob is meant to expand
  expanded=($word)
  for path in "${expanded[@]}"; do items+=("$kind" "$path"); done
done

# The checks, from the test build.
cmake -S . -B "$build_dir" "${cmake_args[@]}" -DBUILD_TESTING=ON >/dev/null
cmake --build "$build_dir" -j "$jobs" --target conform -- --no-print-directory >/dev/null
exec "$build_dir/tools/conform" "$build_dir/conformance" "${sandbox[@]}" "${items[@]}"
