#!/usr/bin/env bash
# make conform: checks builds of the program, or source files of it built
# here exactly as main.cpp is, with the test suite's behaviour checks.
# PROGRAM or SOURCE, from the environment, holds one or more paths, split at
# white space, with shell globs expanded (never run); a value that names an
# existing file is that one file, spaces and all. A folder given as SOURCE
# stands for the C and C++ files in it.
#
#   PROGRAM='a/exercicio1 b/exercicio1' scripts/conform.sh
#   SOURCE='class/*.c' scripts/conform.sh
#
# RUBRIC, from the environment, names a rubric of points per behaviour;
# REFERENCE, a teacher's source whose behaviour is the contract.
# BUILD_DIR, JOBS, CMAKE_ARGS, SANDBOX (on or off) and FORMAT (what the
# standard output gets: lines, vpl, json, junit, gradescope or html) come
# from the Makefile, and so do ENGINE (local, or slurm: a job array on a
# Slurm cluster, see scripts/conform-slurm.sh) and SBATCH, its options.
set -euo pipefail
programs=${PROGRAM:-}
sources=${SOURCE:-}
root=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${BUILD_DIR:-build}
case $build_dir in /*) ;; *) build_dir=$root/$build_dir ;; esac
jobs=${JOBS:-2}
read -r -a cmake_args <<<"${CMAKE_ARGS:-}"

usage() {
  echo "usage: make conform PROGRAM='path/to/binary ...'   or   make conform SOURCE='path/to/file.cpp ...'" >&2
  exit 2
}
if [ -n "$programs" ] && [ -n "$sources" ]; then usage; fi
if [ -z "$programs" ] && [ -z "$sources" ]; then usage; fi

engine=${ENGINE:-local}
case $engine in
  local) ;;
  slurm)
    [ -n "$sources" ] || { echo "conform: ENGINE=slurm checks sources: SOURCE='path/to/file.cpp ...'" >&2; exit 2; }
    [ "${SANDBOX:-on}" = on ] || { echo "conform: ENGINE=slurm runs every submission sandboxed" >&2; exit 2; } ;;
  *) echo "conform: ENGINE is local or slurm, not '$engine'" >&2; exit 2 ;;
esac

case "${SANDBOX:-on}" in
  on) sandbox=() ;;
  off) sandbox=(--unsandboxed) ;;
  *) echo "conform: SANDBOX is on or off, not '$SANDBOX'" >&2; exit 2 ;;
esac

grading=(--format "${FORMAT:-lines}")
if [ -n "${RUBRIC:-}" ]; then grading+=(--rubric "$RUBRIC"); fi
if [ -n "${REFERENCE:-}" ]; then grading+=(--reference "$REFERENCE"); fi

kind=--program
list=$programs
if [ -n "$sources" ]; then kind=--source; list=$sources; fi
items=()
# Relative paths are the caller's, as the checker reads them.
if [ -e "$list" ]; then
  items+=("$kind" "$list")
else
  # Word splitting and globbing, as on a command line; a glob that matches
  # nothing stays as it is, and the checker says that it matched no file.
  read -r -d '' -a words <<<"$list" || true
  for word in "${words[@]}"; do
    # shellcheck disable=SC2206 # the glob is meant to expand
    expanded=($word)
    for path in "${expanded[@]}"; do items+=("$kind" "$path"); done
  done
fi

# The checks, from the test build.
cmake -S "$root" -B "$build_dir" "${cmake_args[@]}" -DBUILD_TESTING=ON >/dev/null
cmake --build "$build_dir" -j "$jobs" --target conform -- --no-print-directory >/dev/null
if [ "$engine" = slurm ]; then
  paths=()
  for ((i = 1; i < ${#items[@]}; i += 2)); do paths+=("${items[$i]}"); done
  read -r -a sbatch_options <<<"${SBATCH:-}"
  BUILD_DIR=$build_dir exec "$root/scripts/conform-slurm.sh" "$build_dir/conformance-slurm" "${paths[@]}" -- \
    "${sbatch_options[@]}"
fi
exec "$build_dir/tools/conform" "$build_dir/conformance" "${sandbox[@]}" "${grading[@]}" "${items[@]}"
