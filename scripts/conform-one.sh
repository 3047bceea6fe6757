#!/usr/bin/env bash
# One submission of a folder of them, picked by its index: the container
# command of a Kubernetes Indexed Job (docs/grading.md), which gives each of
# its pods an index, 0 to N-1, as JOB_COMPLETION_INDEX. Checks the C or C++
# file of SUBMISSIONS at that index, in the order of their names, and
# writes its lines, page and results.json to RESULTS/NAME. RUBRIC, where
# set, names the rubric. The checker is built first where it is not yet.
#
#   JOB_COMPLETION_INDEX=N scripts/conform-one.sh SUBMISSIONS RESULTS
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
index=${JOB_COMPLETION_INDEX:?JOB_COMPLETION_INDEX gives the submission, from 0}
submissions=${1:?usage: JOB_COMPLETION_INDEX=N conform-one.sh SUBMISSIONS RESULTS}
results=${2:?usage: JOB_COMPLETION_INDEX=N conform-one.sh SUBMISSIONS RESULTS}
build=${BUILD_DIR:-$root/build}

mapfile -t files < <(find "$submissions" -maxdepth 1 -type f \( -name '*.c' -o -name '*.cpp' -o -name '*.cc' \
  -o -name '*.cxx' \) | LC_ALL=C sort)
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
exec "$build/tools/conform" "$results/$(basename "$file")" "${rubric[@]}" --source "$file"
