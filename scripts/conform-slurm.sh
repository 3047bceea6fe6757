#!/usr/bin/env bash
# make conform ENGINE=slurm: a class checked on a Slurm cluster. Submits a
# job array, one task a submission, each running scripts/conform-one.sh as a
# Kubernetes Indexed Job's pod does, and a job that waits for the whole
# array, however its tasks ended, and merges their results into one class
# (scripts/conform-merge.sh). Prints the jobs' ids and where the results
# will be: RESULTS/NAME for each submission, RESULTS/class for the class.
# SBATCH-OPTIONS go to both sbatch calls as they are: the partition, the
# account, the time and memory that the cluster wants.
#
#   scripts/conform-slurm.sh RESULTS SUBMISSION... [-- SBATCH-OPTION...]
#
# A SUBMISSION is a C or C++ file, or a folder of them. The project, its
# build, RESULTS and the submissions must lie on a folder that the nodes
# share, at the same paths; the jobs start in this one. RUBRIC, where set,
# names the rubric, and REFERENCE the teacher's reference, which each task
# records for itself; BUILD_DIR the build, made here where it is not yet.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
usage() {
  echo "usage: conform-slurm.sh RESULTS SUBMISSION... [-- SBATCH-OPTION...]" >&2
  exit 2
}
[ $# -ge 2 ] || usage
results=$1
shift
given=()
while [ $# -gt 0 ] && [ "$1" != -- ]; do
  given+=("$1")
  shift
done
[ $# -eq 0 ] || shift
sbatch_options=("$@")
[ ${#given[@]} -gt 0 ] || usage
build=${BUILD_DIR:-$root/build}
case $build in /*) ;; *) build=$PWD/$build ;; esac

if ! command -v sbatch >/dev/null; then
  echo "conform: ENGINE=slurm submits with Slurm's sbatch, which is not here: on a machine that submits to" \
    "the cluster, apt-get install slurm-client" >&2
  exit 2
fi

# shellcheck source=scripts/submission-files.sh
. "$root/scripts/submission-files.sh"
all=()
for path in "${given[@]}"; do
  if [ -d "$path" ]; then
    submission_files "$path"
    all+=("${files[@]}")
  else
    all+=("$path")
  fi
done
[ ${#all[@]} -gt 0 ] || { echo "conform: ${given[*]} holds no C or C++ source file" >&2; exit 2; }
declare -A seen=()
for file in "${all[@]}"; do
  if [[ $file == *$'\n'* ]]; then
    echo "conform: a file name with a line break cannot be listed for the cluster: rename it" >&2
    exit 2
  fi
  name=$(basename "$file")
  if [ -n "${seen[$name]:-}" ]; then
    echo "conform: ${seen[$name]} and $file have the same name, and each task writes to a folder of" \
      "its name: rename one" >&2
    exit 2
  fi
  seen[$name]=$file
done

# A fresh results folder, so that no earlier run's results are merged in;
# a folder that this script did not make is left alone.
mark=.conform-slurm
if [ -e "$results" ] && [ -n "$(ls -A "$results")" ] && [ ! -e "$results/$mark" ]; then
  echo "conform: $results holds files that conform did not make: give an empty folder or a new one" >&2
  exit 2
fi
rm -rf "$results"
mkdir -p "$results"
results=$(cd "$results" && pwd)
echo "made by conform-slurm.sh; removed with its next run" >"$results/$mark"
list=$results/submissions.txt
printf '%s\n' "${all[@]}" >"$list"

if [ ! -x "$build/tools/conform" ]; then
  cmake -S "$root" -B "$build" -DBUILD_TESTING=ON >/dev/null
  cmake --build "$build" -j "$(nproc)" --target conform >/dev/null
fi

# Each word quoted for the batch script's sh, whatever it holds.
quoted() {
  local word out=
  for word in "$@"; do out+=" '${word//\'/\'\\\'\'}'"; done
  printf '%s' "${out# }"
}
environment=(env BUILD_DIR="$build")
if [ -n "${RUBRIC:-}" ]; then environment+=(RUBRIC="$RUBRIC"); fi
if [ -n "${REFERENCE:-}" ]; then environment+=(REFERENCE="$REFERENCE"); fi
n=${#all[@]}
array=$(sbatch --parsable --job-name=exercicio1-conform --array="0-$((n - 1))" --output="$results/task-%a.log" \
  "${sbatch_options[@]}" --wrap "exec $(quoted "${environment[@]}" "$root/scripts/conform-one.sh" "$list" "$results")")
array=${array%%;*}
merge=$(sbatch --parsable --job-name=exercicio1-merge --dependency="afterany:$array" --output="$results/merge.log" \
  "${sbatch_options[@]}" --wrap "exec $(quoted "${environment[@]}" "$root/scripts/conform-merge.sh" "$list" "$results")")
merge=${merge%%;*}
echo "Slurm job $array checks the $n submissions, one task each, into $results/NAME;"
echo "job $merge merges them once every task has ended, however it ended."
echo "The class: $results/class/index.html, when job $merge is done (squeue -j $array,$merge)."
