#!/usr/bin/env bash
# make gradescope: packs Gradescope's autograder, OUT/autograder.zip, with
# setup.sh and run_autograder at its root, the rubric (RUBRIC, or the
# default) beside them and this project's files in exercicio1/.
#
# CONFORM_LANG, where set, is the language the students read it in (en or
# pt_BR), packed beside them: Gradescope has no place to set it.
#
#   PACKAGES='...' RUBRIC=rubric.json CONFORM_LANG=pt_BR scripts/gradescope.sh OUT
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=$1
rubric=${RUBRIC:-$root/tools/conform/rubric.json}
[ -r "$rubric" ] || { echo "gradescope: cannot read the rubric $rubric" >&2; exit 2; }
language=${CONFORM_LANG:-en}
case $language in
  en | pt_BR) ;;
  *) echo "gradescope: CONFORM_LANG is en or pt_BR, not '$language'" >&2; exit 2 ;;
esac

stage=$out/autograder
rm -rf "$stage" "$out/autograder.zip"
mkdir -p "$stage/exercicio1"
sed "s|@PACKAGES@|${PACKAGES:?the Makefile gives the packages}|" "$root/scripts/gradescope/setup.sh" >"$stage/setup.sh"
cp "$root/scripts/gradescope/run_autograder" "$stage/"
chmod +x "$stage/setup.sh" "$stage/run_autograder"
cp "$rubric" "$stage/rubric.json"
echo "$language" >"$stage/language"
# The project as it is kept, without the build or any output.
if git -C "$root" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  (cd "$root" && git ls-files -z | xargs -0 cp --parents -t "$stage/exercicio1")
else
  (cd "$root" && find . -path ./build -prune -o -path './build-*' -prune -o -path ./.git -prune -o -type f -print0 |
    xargs -0 cp --parents -t "$stage/exercicio1")
fi
(cd "$stage" && cmake -E tar cf ../autograder.zip --format=zip setup.sh run_autograder rubric.json language exercicio1)
echo "The autograder: $out/autograder.zip (rubric: $rubric; language: $language)"
