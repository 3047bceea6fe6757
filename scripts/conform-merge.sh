#!/usr/bin/env bash
# The class of the submissions that scripts/conform-one.sh checked one by
# one, wherever its tasks ran: its page, results.json and junit.xml, in
# RESULTS/class. A submission whose task was stopped, or never ran, is NOT
# CHECKED there, with the others as they were. SUBMISSIONS is the folder or
# the list that the tasks were given. Exits 0 once the class is merged,
# whatever its verdicts (a job that failed would read as the cluster's
# trouble), and 2 where it could not be.
#
#   scripts/conform-merge.sh SUBMISSIONS RESULTS
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
submissions=${1:?usage: conform-merge.sh SUBMISSIONS RESULTS}
results=${2:?usage: conform-merge.sh SUBMISSIONS RESULTS}
build=${BUILD_DIR:-$root/build}

# shellcheck source=scripts/submission-files.sh
. "$root/scripts/submission-files.sh"
submission_files "$submissions"
runs=()
for file in "${files[@]}"; do runs+=("$results/$(basename "$file")"); done
status=0
"$build/tools/conform" --merge "$results/class" "${runs[@]}" || status=$?
[ "$status" -le 1 ] || exit "$status"
