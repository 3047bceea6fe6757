#!/usr/bin/env bash
# make gradescope: packs Gradescope's autograder, OUT/autograder.zip, with
# setup.sh and run_autograder at its root, the rubric beside them, the
# exercise's reference (REFERENCE, and the notes beside it) in
# reference/FOLDER/ where one is given, and this project's files in
# exercicio1/. The rubric is RUBRIC; else the exercise's notes', where they
# give one; else the default.
#
# CONFORM_LANG, where set, is the language the students read it in (en or
# pt_BR), packed beside them: Gradescope has no place to set it.
#
#   PACKAGES='...' RUBRIC=rubric.json CONFORM_LANG=pt_BR scripts/gradescope.sh OUT
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=$1
notes=
if [ -n "${REFERENCE:-}" ]; then
  [ -r "$REFERENCE" ] || { echo "gradescope: cannot read the reference $REFERENCE" >&2; exit 2; }
  notes=$(dirname "$REFERENCE")/notes.json
  [ -r "$notes" ] || notes=
fi
rubric=${RUBRIC:-$root/tools/conform/rubric.json}
# (conform reads the notes' rubric, and refuses notes that will not do.)
if [ -z "${RUBRIC:-}" ] && [ -n "$notes" ] && grep -q '"rubric"' "$notes"; then rubric=$notes; fi
[ -r "$rubric" ] || { echo "gradescope: cannot read the rubric $rubric" >&2; exit 2; }
# A rubric that make conform would refuse is refused here, before it reaches
# the students: {"points": {BEHAVIOUR: POINTS, ...}}, each a behaviour of
# the default rubric's, each 0 or more.
if [ "$rubric" != "$notes" ] && ! why=$(python3 - "$rubric" "$root/tools/conform/rubric.json" 2>&1 <<'PY'
import json, math, sys
def refuse(constant):
    raise ValueError("%s is no number of JSON's" % constant)
try:
    given = json.load(open(sys.argv[1], encoding="utf-8"), parse_constant=refuse)
except ValueError as e:
    sys.exit("%s is not valid JSON (%s)" % (sys.argv[1], e))
known = list(json.load(open(sys.argv[2]))["points"])
points = given.get("points") if isinstance(given, dict) else None
if not isinstance(points, dict):
    sys.exit('%s gives no "points": it must read {"points": {"window": 1, "image": 2, ...}}' % sys.argv[1])
for name, value in points.items():
    if name not in known:
        sys.exit('%s names "%s", which is no behaviour; the behaviours are %s' % (sys.argv[1], name, ", ".join(known)))
    if isinstance(value, bool) or not isinstance(value, (int, float)) or not math.isfinite(value) or value < 0:
        sys.exit('%s gives "%s" %s, not a number of points, 0 or more' % (sys.argv[1], name, json.dumps(value)))
PY
); then
  echo "gradescope: $why; nothing was packed" >&2
  exit 2
fi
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
if [ "$rubric" != "$notes" ]; then cp "$rubric" "$stage/rubric.json"; fi
# The exercise: REFERENCE's, with the notes beside it, in a folder of its
# folder's name, which names the exercise; or this one's.
if [ -n "${REFERENCE:-}" ]; then
  exercise=$(basename "$(cd "$(dirname "$REFERENCE")" && pwd)")
  mkdir -p "$stage/reference/$exercise"
  cp "$REFERENCE" "$stage/reference/$exercise/"
  if [ -n "$notes" ]; then cp "$notes" "$stage/reference/$exercise/"; fi
fi
echo "$language" >"$stage/language"
# The project as it is kept, without the build or any output.
if git -C "$root" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  (cd "$root" && git ls-files -z | xargs -0 cp --parents -t "$stage/exercicio1")
else
  (cd "$root" && find . -path ./build -prune -o -path './build-*' -prune -o -path ./.git -prune -o -type f -print0 |
    xargs -0 cp --parents -t "$stage/exercicio1")
fi
packed=(setup.sh run_autograder language exercicio1)
if [ -e "$stage/rubric.json" ]; then packed+=(rubric.json); fi
if [ -d "$stage/reference" ]; then packed+=(reference); fi
(cd "$stage" && cmake -E tar cf ../autograder.zip --format=zip "${packed[@]}")
echo "The autograder: $out/autograder.zip (rubric: $rubric; language: $language${REFERENCE:+; reference: $REFERENCE})"
