#!/usr/bin/env bash
# The same faulty copy checked in English and under CONFORM_LANG=pt_BR, as
# where no Portuguese locale is installed: the same statuses, points and
# keys in results.json, and the lines and the pages in Portuguese, numbers
# with a decimal comma.
#
#   tests/languages.sh CONFORM COPY
set -uo pipefail
conform=$1
copy=$2
work=$(mktemp -d /tmp/exercicio1-languages-XXXXXX)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

LC_ALL=C "$conform" "$work/en" --program "$copy" >"$work/en.out" 2>&1
env -u LC_ALL -u LANG -u LANGUAGE CONFORM_LANG=pt_BR "$conform" "$work/pt" --program "$copy" >"$work/pt.out" 2>&1
for words in "FALHOU  image: " "PASSOU  window" "NÃO VERIFICADO  load: " "passaram, " "Nota: 5 de 10 (" \
  "geometry 0/1,5" "O relatório: " "A sandbox: "; do
  grep -qF -- "$words" "$work/pt.out" || fail "'$words' not in the Portuguese lines"
done
for words in "FAIL  image: " "Score: 5 of 10 (" "geometry 0/1.5"; do
  grep -qF -- "$words" "$work/en.out" || fail "'$words' not in the English lines"
done
page=$work/pt/$(basename "$copy")/index.html
for words in '<html lang="pt-BR">' "Verificações que não passaram" "<th>comportamento</th><th>pontos</th>" \
  "A janela tal como foi mostrada pela primeira vez"; do
  grep -qF -- "$words" "$page" || fail "'$words' not on the Portuguese page"
done
grep -qF '<html lang="pt-BR">' "$work/pt/index.html" || fail "the Portuguese class page is not pt-BR"
grep -qF '<html lang="en">' "$work/en/index.html" || fail "the English class page is not en"

# What machines read is the same, but for the times and the folders.
same=$(/usr/bin/python3 - "$work/en/results.json" "$work/pt/results.json" <<'PY'
import json, sys
def neutral(path):
    results = json.load(open(path))
    for s in results["submissions"]:
        s.pop("seconds")
        for line in s["behaviours"]:
            line.pop("reason")
            # The checks run side by side: their order is the order they end.
            line["not_passed"] = sorted((c["check"], c["status"]) for c in line["not_passed"])
    return results
print(neutral(sys.argv[1]) == neutral(sys.argv[2]))
PY
)
[ "$same" = True ] || fail "results.json differs between the languages beyond the reasons"
[ "$failures" -eq 0 ] || { echo "--- in Portuguese:"; tail -8 "$work/pt.out"; }
[ "$failures" -eq 0 ]
