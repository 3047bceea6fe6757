#!/usr/bin/env bash
# make conform: checks a build of the program, or one source file of it built
# here exactly as main.cpp is, with the test suite's behaviour checks.
#
#   scripts/conform.sh PROGRAM ''    or    scripts/conform.sh '' SOURCE
#
# BUILD_DIR, JOBS and CMAKE_ARGS come from the Makefile.
set -euo pipefail
cd "$(dirname "$0")/.."
program=${1:-}
source=${2:-}
build_dir=${BUILD_DIR:-build}
jobs=${JOBS:-2}
read -r -a cmake_args <<<"${CMAKE_ARGS:-}"

usage() {
  echo "usage: make conform PROGRAM=path/to/binary   or   make conform SOURCE=path/to/file.cpp" >&2
  exit 2
}
if [ -n "$program" ] && [ -n "$source" ]; then usage; fi
if [ -z "$program" ] && [ -z "$source" ]; then usage; fi

# First the file to check: if it does not compile, nothing else runs.
if [ -n "$source" ]; then
  if [ ! -f "$source" ] || [ ! -r "$source" ]; then
    echo "conform: $source: no such readable file" >&2
    exit 2
  fi
  case "$source" in
    *.c | *.cpp | *.cc | *.cxx) ;;
    *) echo "conform: $source is not a C or C++ source file (.c, .cpp, .cc or .cxx)" >&2; exit 2 ;;
  esac
  source_build=$build_dir/conformance/source-build
  rm -rf "$source_build"
  mkdir -p "$source_build"
  if ! cmake -S . -B "$source_build" -DEXERCICIO1_MAIN_SOURCE="$(realpath "$source")" >"$source_build.log" 2>&1; then
    cat "$source_build.log" >&2
    exit 1
  fi
  echo "Building $source as main.cpp is built"
  if ! cmake --build "$source_build" --target exercicio1 -- --no-print-directory 2>&1; then
    echo "conform: $source did not compile (the compiler's messages are above); nothing was checked" >&2
    exit 1
  fi
  program=$source_build/exercicio1
fi

# Then the checks, from the test build.
cmake -S . -B "$build_dir" "${cmake_args[@]}" -DBUILD_TESTING=ON >/dev/null
cmake --build "$build_dir" -j "$jobs" -- --no-print-directory >/dev/null
exec "$build_dir/tools/conform" "$program" "$build_dir/conformance"
