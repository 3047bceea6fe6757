#!/usr/bin/env bash
# run_autograder where the checker itself cannot run (here: never built):
# Gradescope still gets a results.json that meets its schema, a score of 0
# that tells the student, in the language packed beside it, that the fault
# is not theirs.
#
#   tests/autograder_fallback.sh PROJECT-FOLDER
set -uo pipefail
project=$(cd "$1" && pwd)
schema=$project/tests/gradescope-results.schema.json
work=$(mktemp -d /tmp/exercicio1-autograder-fallback-XXXXXX)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# language packed (none: make gradescope's default) | what results.json says
cases=(
  "|The checker could not run (status 127); this is no fault of the submission: see the autograder's log."
  "en|The checker could not run (status 127); this is no fault of the submission: see the autograder's log."
  "pt_BR|O verificador não conseguiu rodar (código de saída 127); isso não é culpa da entrega: veja o log do autograder."
)
for entry in "${cases[@]}"; do
  IFS='|' read -r language words <<<"$entry"
  root=$work/autograder-${language:-none}
  mkdir -p "$root/source" "$root/submission"
  cp "$project/scripts/gradescope/run_autograder" "$root/source/"
  if [ -n "$language" ]; then echo "$language" >"$root/source/language"; fi
  if ! env -u CONFORM_LANG AUTOGRADER_ROOT="$root" bash "$root/source/run_autograder" >"$work/run.log" 2>&1; then
    fail "${language:-no language}: run_autograder failed: $(tail -3 "$work/run.log")"
  fi
  results=$root/results/results.json
  /usr/bin/jsonschema -i "$results" "$schema" || fail "${language:-no language}: results.json does not meet Gradescope's schema"
  said=$(/usr/bin/python3 -c 'import json, sys; r = json.load(open(sys.argv[1])); print(r["score"], r["output"])' "$results")
  [ "$said" = "0 $words" ] || fail "${language:-no language}: results.json says '$said', not '0 $words'"
done
[ "$failures" -eq 0 ]
