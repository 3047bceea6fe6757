#!/usr/bin/env bash
# One submission of a class, picked by its index: the command of each task
# of a Kubernetes Indexed Job (JOB_COMPLETION_INDEX) or of a Slurm job array
# (SLURM_ARRAY_TASK_ID), 0 to N-1; see docs/grading.md. SUBMISSIONS is a
# folder, whose C and C++ files are taken in the order of their names, or a
# file that lists them, one a line. Writes the submission's lines, page and
# results.json to RESULTS/NAME, NAME being its file's; scripts/conform-merge.sh
# makes the class of them. RUBRIC, where set, names the rubric, and
# REFERENCE the teacher's reference, the exercise's contract. The checker
# is built first where it is not yet.
#
#   JOB_COMPLETION_INDEX=N scripts/conform-one.sh SUBMISSIONS RESULTS
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
usage="usage: JOB_COMPLETION_INDEX=N (or SLURM_ARRAY_TASK_ID=N) conform-one.sh SUBMISSIONS RESULTS"
index=${JOB_COMPLETION_INDEX:-${SLURM_ARRAY_TASK_ID:?$usage}}
submissions=${1:?$usage}
results=${2:?$usage}
build=${BUILD_DIR:-$root/build}

# shellcheck source=scripts/submission-files.sh
. "$root/scripts/submission-files.sh"
submission_files "$submissions"
if ! [[ $index =~ ^[0-9]+$ ]] || [ "$index" -ge "${#files[@]}" ]; then
  echo "conform-one: no submission $index: $submissions holds ${#files[@]} (0 to $((${#files[@]} - 1)))" >&2
  exit 2
fi
file=${files[$index]}
if [ ! -x "$build/tools/conform" ]; then
  cmake -S "$root" -B "$build" -DBUILD_TESTING=ON >/dev/null
  cmake --build "$build" -j "$(nproc)" --target conform >/dev/null
fi
rubric=()
if [ -n "${RUBRIC:-}" ]; then rubric=(--rubric "$RUBRIC"); fi
if [ -n "${REFERENCE:-}" ]; then rubric+=(--reference "$REFERENCE"); fi
exec "$build/tools/conform" "$results/$(basename "$file")" "${rubric[@]}" --source "$file"
