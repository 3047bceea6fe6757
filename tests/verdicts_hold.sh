#!/usr/bin/env bash
# Whether make conform gives an exercise's class the same verdicts run after
# run, and beside 3 x nproc busy loops: each line's status, of every
# submission, in RUNS runs, then once more with the loops running. Prints
# the lines that changed, if any, and exits 1 then.
#
#   tests/verdicts_hold.sh BUILD_DIR EXERCISE_DIR [RUNS]
# e.g. tests/verdicts_hold.sh build exercises/exercicio8 3
set -euo pipefail
build=$(cd "$1" && pwd)
exercise=$(cd "$2" && pwd)
runs=${3:-3}
export LC_ALL=C
unset LANGUAGE CONFORM_LANG
work=$(mktemp -d "${TMPDIR:-/tmp}/exercicio1-hold.XXXXXX")
loops=()
finish() {
  if [ ${#loops[@]} -gt 0 ]; then kill "${loops[@]}" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap finish EXIT

# One run: every line as "SUBMISSION BEHAVIOUR (DESKTOP) STATUS", sorted.
verdicts() {
  local args=(--reference "$exercise/reference.cpp" --source "$exercise/reference.cpp")
  for folder in copies correct; do
    if [ -d "$exercise/$folder" ]; then args+=(--source "$exercise/$folder"); fi
  done
  "$build/tools/conform" "$work/out" "${args[@]}" >"$work/log" 2>&1 || true
  jq -r '.submissions[] | .name as $n | .behaviours[] | "\($n) \(.behaviour) (\(.desktop)) \(.status)"' \
    "$work/out/results.json" | sort >"$1"
}

verdicts "$work/run-1"
echo "run 1: $(wc -l <"$work/run-1") lines"
changed=0
compare() {
  if ! diff "$work/run-1" "$1" >"$work/diff"; then
    echo "$2: lines changed:"
    cat "$work/diff"
    changed=1
  else
    echo "$2: the same $(wc -l <"$1") lines"
  fi
}
for ((i = 2; i <= runs; ++i)); do
  verdicts "$work/run-$i"
  compare "$work/run-$i" "run $i"
done
busy=$((3 * $(nproc)))
for ((i = 0; i < busy; ++i)); do
  (while :; do :; done) &
  loops+=($!)
done
verdicts "$work/run-busy"
compare "$work/run-busy" "beside $busy busy loops"
exit $changed
