#!/usr/bin/env bash
# The catalogues of make conform's messages: the template holds every
# message that the sources mark (regenerated here and compared), and every
# language's catalogue translates every one of them, none fuzzy.
#
#   tests/catalogues.sh PROJECT-FOLDER
set -uo pipefail
po=$(cd "$1" && pwd)/tools/conform/po
work=$(mktemp -d /tmp/exercicio1-catalogues-XXXXXX)
trap 'rm -rf "$work"' EXIT
failures=0

"$po/update.sh" "$work/fresh.pot" || exit 1
if ! diff -u "$po/exercicio1-conform.pot" "$work/fresh.pot"; then
  echo "FAIL: the template is not that of the sources: run tools/conform/po/update.sh"
  failures=$((failures + 1))
fi
for catalogue in "$po"/*.po; do
  language=$(basename "$catalogue" .po)
  statistics=$(LC_ALL=C msgfmt --check --statistics -o /dev/null "$catalogue" 2>&1)
  if [[ $statistics == *untranslated* || $statistics == *fuzzy* || $statistics != *"translated message"* ]]; then
    echo "FAIL: $language: $statistics"
    failures=$((failures + 1))
  fi
  if ! LC_ALL=C msgcmp "$catalogue" "$work/fresh.pot" 2>"$work/cmp"; then
    echo "FAIL: $language lacks messages of the sources: $(head -5 "$work/cmp")"
    failures=$((failures + 1))
  fi
  echo "$language: $statistics"
done
[ "$failures" -eq 0 ]
