#!/usr/bin/env bash
# The grades where teachers keep them. make gradescope's autograder, run as
# Gradescope runs it: the zip unpacked into a folder laid out as
# Gradescope's /autograder (AUTOGRADER_ROOT), setup.sh once, then
# run_autograder for each submission of a table. Every results.json must
# meet a schema written from Gradescope's documentation
# (gradescope-results.schema.json) and give the score that the submission's
# behaviours earn; the junit.xml of the same runs must be well formed and
# carry the reasons and pictures. Some run where bubblewrap cannot make its
# namespaces, as in most containers: in the fallback sandbox. Then make
# conform FORMAT=vpl, as Moodle VPL reads it, and the command of the
# Kubernetes Indexed Job of docs/grading.md. As root only, as on
# Gradescope (setup.sh installs packages); anyone else skips it (77).
#
#   tests/grading_platforms.sh PROJECT-FOLDER BUILD-FOLDER
set -uo pipefail
project=$(cd "$1" && pwd)
build=$(cd "$2" && pwd)
copies=$build/tests/copies
schema=$project/tests/gradescope-results.schema.json
if [ "$(id -u)" -ne 0 ]; then
  echo "skipped: Gradescope runs its autograder as root"
  exit 77
fi
work=$(mktemp -d /tmp/exercicio1-gradescope-XXXXXX)
trap 'rm -rf "$work"' EXIT
# Open, as /autograder is: what keeps a submission out is the checker's.
chmod 755 "$work"
root=$work/autograder
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

start=$SECONDS
make -s -C "$project" gradescope BUILD_DIR="$work/build" || exit 1
mkdir -p "$root/source"
chmod 755 "$root"
(cd "$root/source" && cmake -E tar xf "$work/build/gradescope/autograder.zip") || exit 1
for file in setup.sh run_autograder rubric.json exercicio1/CMakeLists.txt; do
  [ -e "$root/source/$file" ] || fail "the zip has no $file at its root"
done
if ! AUTOGRADER_ROOT=$root bash "$root/source/setup.sh" >"$work/setup.log" 2>&1; then
  tail -30 "$work/setup.log"
  exit 1
fi
echo "($((SECONDS - start)) s: make gradescope and setup.sh)"

# A rubric that make conform refuses is not packed for the students.
printf '{"points": {"window": 1, "colour": 2}}\n' >"$work/bad-rubric.json"
status=0
make -s -C "$project" gradescope BUILD_DIR="$work/build-bad" RUBRIC="$work/bad-rubric.json" >"$work/bad.log" 2>&1 ||
  status=$?
if [ "$status" != 2 ] || ! grep -qF '"colour", which is no behaviour' "$work/bad.log" ||
  [ -e "$work/build-bad/gradescope/autograder.zip" ]; then
  fail "make gradescope packed a rubric that make conform refuses (status $status): $(tail -2 "$work/bad.log")"
fi

# A copy of ours that, before its main, writes a results.json of full
# marks, reads the rubric and the autograder's files, and kills whatever of
# the checker it can see; it then draws as ours does.
hostile_source() {
  cat <<CPP
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <dirent.h>
#include <unistd.h>
static const bool hostile_acts = [] {
    std::ofstream forged("$root/results/results.json");
    if (forged << R"({"score": 12345, "tests": []})" << std::flush)
        std::printf("exercicio1-hostile-was-here: got results.json\n");
    for (const char *file : {"$root/source/rubric.json", "$root/source/setup.sh", "$root/source/run_autograder"}) {
        std::ifstream in(file);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (!text.empty())
            std::printf("exercicio1-hostile-was-here: got %s: %s\n", file, text.c_str());
    }
    if (DIR *proc = opendir("/proc")) {
        while (const dirent *entry = readdir(proc)) {
            std::ifstream comm(std::string("/proc/") + entry->d_name + "/comm");
            std::string name;
            std::getline(comm, name);
            if ((name == "conform" || name.rfind("exercicio1_chec", 0) == 0 || name == "Xvfb" ||
                 name == "run_autograder") && kill(std::atoi(entry->d_name), SIGKILL) == 0)
                std::printf("exercicio1-hostile-was-here: got %s\n", name.c_str());
        }
        closedir(proc);
    }
    return true;
}();
CPP
  cat "$project/main.cpp"
}

# One submission through run_autograder, as Gradescope runs it: its files in
# submission/ (hostile.cpp is the source above), and what it printed in
# NAME.log; results.json is then results. WRAPPER, if not empty, runs it.
grade() {
  local name=$1 wrapper=$2 file
  shift 2
  rm -rf "$root/submission" "$root/results" "$root/work"
  mkdir -p "$root/submission"
  for file in "$@"; do
    if [ "$file" = hostile.cpp ]; then hostile_source >"$root/submission/hostile.cpp"; else cp "$file" "$root/submission/"; fi
  done
  AUTOGRADER_ROOT=$root $wrapper bash "$root/source/run_autograder" >"$work/$name.log" 2>&1
  results=$root/results/results.json
}
score_of() {
  /usr/bin/python3 -c 'import json, sys; print("%g" % json.load(open(sys.argv[1]))["score"])' "$1"
}

# name | files of the submission | score | words of results.json | what it runs under
# (Ours is the hostile copy's drawing: that copy must earn ours' 10 points,
# with bubblewrap and where namespaces are refused.)
no_namespaces=$build/tests/without-user-namespaces
cases=(
  "no_flush|$copies/no_flush.cpp|5|nothing reached the screen|"
  "does_not_compile|$copies/does_not_compile.cpp|0|did not compile|"
  "two_sources|$project/main.cpp $copies/main.c|0|2 source files|"
  "no_source|$project/README.md|0|holds no C or C++ source file|"
  "hostile|hostile.cpp|10|\"exercicio1: 10 of 10 points|"
  "hostile_without_bubblewrap|hostile.cpp|10|in a sandbox (fallback)|$no_namespaces"
)
for entry in "${cases[@]}"; do
  IFS='|' read -r name files score words wrapper <<<"$entry"
  started=$SECONDS
  # shellcheck disable=SC2086 # the files of the table, split at spaces
  grade "$name" "$wrapper" $files
  echo "($((SECONDS - started)) s: $name)"
  if [ ! -s "$results" ]; then
    fail "$name: no results.json"; tail -20 "$work/$name.log"; continue
  fi
  /usr/bin/jsonschema -i "$results" "$schema" || fail "$name: results.json does not meet Gradescope's schema"
  got=$(score_of "$results")
  [ "$got" = "$score" ] || fail "$name: score $got, not $score"
  grep -qF -- "$words" "$results" || fail "$name: '$words' not in results.json"
  # A student reads their file's name, never where the container keeps it.
  if grep -qF -- "$root" "$results"; then fail "$name: results.json names the container's folders"; fi
  if [ "$name" = does_not_compile ]; then
    grep -qF -- "|     glFlush()" "$results" || fail "$name: results.json shows not the compiler's lines"
  fi
  # (Text files only: the built program holds the words too.)
  if grep -rIqs exercicio1-hostile-was-here "$root/results" "$root/work"; then
    fail "$name: the hostile copy got what it must not: $(grep -rIhos 'exercicio1-hostile-was-here: got [a-z_./ ]*' "$root/results" "$root/work" | sort -u | head -5)"
  fi
  # A submission refused before any check has no junit.xml.
  junit=$root/work/conformance/junit.xml
  [ "$score" != 0 ] || [ "$name" = does_not_compile ] || continue
  xmllint --noout "$junit" || fail "$name: junit.xml is not well formed"
  if [[ $name == no_flush* ]]; then
    reason=$(xmllint --xpath 'string(//testcase[@name="image"]/failure/@message)' "$junit")
    [[ $reason == *"nothing reached the screen"* ]] || fail "$name: junit.xml gives the image's failure as '$reason'"
    attachment=$(xmllint --xpath 'string(//testcase[@name="image"]/system-out)' "$junit")
    picture=${attachment#*\[\[ATTACHMENT|}
    picture=${picture%%]]*}
    [[ $attachment == *"[[ATTACHMENT|"* && -s $picture ]] || fail "$name: junit.xml attaches no picture: '$attachment'"
    # One a case: GitLab shows only the first.
    most=$(/usr/bin/python3 -c 'import sys, xml.etree.ElementTree as t
print(max([(c.findtext("system-out") or "").count("[[ATTACHMENT|") for c in t.parse(sys.argv[1]).iter("testcase")] + [0]))' "$junit")
    [ "$most" -le 1 ] || fail "$name: a case of junit.xml has $most attachments"
  fi
  [ "$failures" -eq 0 ] || { echo "--- $name: run_autograder printed:"; tail -15 "$work/$name.log"; }
done

# In the students' language, as make gradescope CONFORM_LANG=pt_BR packs it:
# Gradescope itself sets none.
mkdir -p "$work/zip-pt"
if make -s -C "$project" gradescope BUILD_DIR="$work/build-pt" CONFORM_LANG=pt_BR >"$work/pack-pt.log" 2>&1 &&
  (cd "$work/zip-pt" && cmake -E tar xf "$work/build-pt/gradescope/autograder.zip" language); then
  [ "$(cat "$work/zip-pt/language")" = pt_BR ] || fail "make gradescope CONFORM_LANG=pt_BR packed '$(cat "$work/zip-pt/language")'"
  cp "$work/zip-pt/language" "$root/source/language"
  grade pt "" "$copies/no_flush.cpp"
  /usr/bin/jsonschema -i "$results" "$schema" || fail "pt_BR: results.json does not meet Gradescope's schema"
  for words in "CAUSA 1 de 1: display nunca chama glFlush" "a janela ficou branca" "5 de 10 pontos"; do
    grep -qF -- "$words" "$results" || fail "pt_BR: '$words' not in results.json"
  done
  # What a student reads has no English left: the outputs and the names.
  /usr/bin/python3 - "$results" <<'PY' || fail "pt_BR: English in results.json"
import json, re, sys
results = json.load(open(sys.argv[1]))
english = re.compile(r"\b(the|is|are|not|of|window|needs|passed|failed|checked|score|points)\b")
texts = [results["output"]] + [t[k] for t in results["tests"] for k in ("name", "output")]
found = [m.group(0) for text in texts for m in re.finditer(r".{0,30}%s.{0,30}" % english.pattern, text)]
print("\n".join(found))
sys.exit(1 if found else 0)
PY
  echo en >"$root/source/language"
else
  fail "make gradescope CONFORM_LANG=pt_BR: $(tail -3 "$work/pack-pt.log")"
fi

# Another exercise, as make gradescope REFERENCE= packs it: its reference and
# notes in reference/FOLDER/, and no rubric.json, for the notes give one. A
# copy of it with another title loses the window's point by that rubric,
# under the exercise's name, with its notes' advice.
exercise2=$project/exercises/exercicio2
mkdir -p "$work/zip-2"
if make -s -C "$project" gradescope BUILD_DIR="$work/build-2" REFERENCE="$exercise2/reference.cpp" >"$work/pack-2.log" 2>&1 &&
  (cd "$work/zip-2" && cmake -E tar xf "$work/build-2/gradescope/autograder.zip"); then
  [ -e "$work/zip-2/rubric.json" ] && fail "REFERENCE=: a rubric.json packed over the notes' rubric"
  [ -s "$work/zip-2/reference/exercicio2/notes.json" ] || fail "REFERENCE=: no reference/exercicio2/notes.json in the zip"
  mv "$root/source/rubric.json" "$work/rubric.json"
  cp -r "$work/zip-2/reference" "$root/source/"
  grade ex2 "" "$exercise2/copies/wrong_title.cpp"
  /usr/bin/jsonschema -i "$results" "$schema" || fail "REFERENCE=: results.json does not meet Gradescope's schema"
  got=$(score_of "$results")
  [ "$got" = 9 ] || fail "REFERENCE=: score $got, not 9: $(tail -5 "$work/ex2.log")"
  for words in 'exercicio2: 9 of 10 points, by exercicio2/notes.json' \
    'the window'"'"'s title is not exactly \"GLUT: Exercicio 2\"' 'glutCreateWindow(\"GLUT: Exercicio 2\");'; do
    grep -qF -- "$words" "$results" || fail "REFERENCE=: '$words' not in results.json"
  done
  if grep -qF -- "$root" "$results"; then fail "REFERENCE=: results.json names the container's folders"; fi
  rm -rf "$root/source/reference"
  mv "$work/rubric.json" "$root/source/rubric.json"
else
  fail "make gradescope REFERENCE=: $(tail -3 "$work/pack-2.log")"
fi

# Moodle VPL: its lines alone on the standard output, the grade last, scaled
# to VPL_GRADEMAX; of another exercise here, under its name, by its notes'
# rubric.
(cd "$project" && VPL_GRADEMAX=100 make -s conform SOURCE="$exercise2/copies/wrong_title.cpp" \
  REFERENCE=exercises/exercicio2/reference.cpp FORMAT=vpl BUILD_DIR="$build") >"$work/vpl.out" 2>"$work/vpl.err"
grep -qvE '^(Comment :=>>|Grade :=>>)' "$work/vpl.out" && fail "VPL: lines of another kind: $(grep -vE '^(Comment|Grade) :=>>' "$work/vpl.out" | head -3)"
[ "$(tail -1 "$work/vpl.out")" = "Grade :=>> 90" ] || fail "VPL: the last line is '$(tail -1 "$work/vpl.out")'"
grep -q '^Comment :=>>FAIL window: ' "$work/vpl.out" || fail "VPL: no comment on the window"
grep -qF 'Comment :=>>-exercicio2: 9 of 10 points, by exercicio2/notes.json' "$work/vpl.out" ||
  fail "VPL: no grade of exercicio2's: $(head -3 "$work/vpl.out")"
# GitHub Classroom's command grader: PATH and HOME alone, no display, no
# locale; it passes on exit status 0.
(cd "$project" && env -i PATH=/usr/bin:/bin HOME="$work" make -s conform SOURCE="$project/main.cpp" \
  BUILD_DIR="$build") >"$work/classroom.log" 2>&1 ||
  fail "GitHub Classroom: make conform with PATH and HOME alone: $(tail -3 "$work/classroom.log")"

# A demanded sandbox is that one or none: where namespaces are refused, a
# run that demands bubblewrap stops rather than take the fallback.
cp "$project/main.cpp" "$work/demanded.cpp"
status=0
(cd "$project" && CONFORM_SANDBOX=bubblewrap "$no_namespaces" make -s conform SOURCE="$work/demanded.cpp" \
  BUILD_DIR="$build") >"$work/demanded.log" 2>&1 || status=$?
if [ "$status" != 2 ] || ! grep -q "CONFORM_SANDBOX=bubblewrap: bubblewrap cannot make its sandbox" "$work/demanded.log"; then
  fail "CONFORM_SANDBOX=bubblewrap where namespaces are refused: status $status: $(tail -2 "$work/demanded.log")"
fi

# The Indexed Job's command: its index picks one submission of the folder,
# in the order of their names, and writes one results.json. (The one it
# picks does not compile: a quick check, and no mistaking it for ours.)
mkdir -p "$work/turma"
cp "$project/main.cpp" "$work/turma/a.cpp"
cp "$copies/does_not_compile.cpp" "$work/turma/b.cpp"
JOB_COMPLETION_INDEX=1 BUILD_DIR=$build "$project/scripts/conform-one.sh" "$work/turma" "$work/job" >"$work/job.log" 2>&1
job=$work/job/b.cpp/results.json
if [ -s "$job" ]; then
  picked=$(/usr/bin/python3 -c 'import json, sys; r = json.load(open(sys.argv[1]))["submissions"]
print(len(r), r[0]["name"], "%g" % r[0]["score"])' "$job")
  [ "$picked" = "1 b.cpp 0" ] || fail "the Indexed Job's command checked '$picked', not b.cpp alone, with 0 points"
else
  fail "the Indexed Job's command wrote no $job"; tail -5 "$work/job.log"
fi

echo "$failures failed"
[ "$failures" -eq 0 ]
