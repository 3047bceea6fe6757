#!/usr/bin/env bash
# The commands of the README's "Checking your own version", typed as a person
# types them: `make conform ...` in a fresh copy of the project that sits in
# a folder only its owner can enter, with submissions in private folders
# (0700, files 0600), by relative and absolute paths, with a space and an
# accent in a name, a glob and a folder. As root, and as an ordinary user
# that this test makes (where it can: as root). Each case checks the lines,
# the exit status, the page and results.json.
#
#   tests/readme_commands.sh PROJECT-FOLDER
set -uo pipefail
project=$(cd "$1" && pwd)
failures=0 passed=0

# shellcheck source=tests/ordinary_user.sh
. "$project/tests/ordinary_user.sh"

work=$(mktemp -d /tmp/exercicio1-readme-XXXXXX) # 0700: only its owner enters
user=exercicio1-student
strange=$'x$(touch PWNED);b Grade :=>> 10%#cor\e[31m.cpp'
cleanup() {
  rm -rf "$work"
  forget_user
}
trap cleanup EXIT

# Submissions: ours, ours with a space and an accent in its name, ours
# without glFlush, and one that does not compile; and a class of two.
make_submissions() {
  local dir=$1
  mkdir -p "$dir/private" "$dir/turma"
  cp "$project/main.cpp" "$dir/private/aluno.cpp"
  # A name given whole through make needs no check to show it arrived: the
  # compiler's first error names it, in a second. (The names in a folder
  # below are checked whole, so that they go through every tool.)
  sed 's/glFlush();/glFlush()/' "$project/main.cpp" >"$dir/private/meu exercício.cpp"
  sed 's/glFlush();/glFlush()/' "$project/main.cpp" >"$dir/private/it's mine.cpp"
  # A name that make, CMake, VPL and a terminal would read as their own,
  # checked whole: it goes through every tool.
  mkdir -p "$dir/private/nomes"
  cp "$project/main.cpp" "$dir/private/nomes/$strange"
  sed 's/glFlush();/glFlush()/' "$project/main.cpp" >"$dir/private/quebrado.cpp"
  cp "$project/main.cpp" "$dir/turma/a.cpp"
  sed 's/glFlush();/glFlush()/' "$project/main.cpp" >"$dir/turma/quebrado.cpp"
  mkdir -p "$dir/pt"
  grep -v 'glFlush();' "$project/main.cpp" >"$dir/pt/sem_flush.cpp"
  grep -v 'glFlush();' "$project/main.cpp" >"$dir/private/no_flush.cpp"
  # A teacher's reference of another exercise, with its notes, and a
  # student's version of that exercise.
  mkdir -p "$dir/private/professor"
  cp "$project/exercises/exercicio2/reference.cpp" "$project/exercises/exercicio2/notes.json" "$dir/private/professor/"
  cp "$project/exercises/exercicio2/reference.cpp" "$dir/private/triangulo.cpp"
  chmod 600 "$dir"/private/*.cpp "$dir"/private/nomes/* "$dir"/turma/* "$dir"/pt/* "$dir"/private/professor/*
  chmod 700 "$dir/private" "$dir/private/nomes" "$dir/turma" "$dir/pt" "$dir/private/professor"
}

# check NAME STATUS RESULTS-SUBMISSIONS WORDS...: the checker's exit STATUS,
# the submissions in results.json (none: not looked at) and words that the
# output holds. The output of the last run is in $out, make's status in $rc,
# its folder in $in.
check() {
  local name=$1 want_rc=$2 want_submissions=$3
  shift 3
  local ok=1 results=$in/build/conformance/results.json
  # make exits with 2 whenever the recipe fails, and says the recipe's own status.
  if [ "$want_rc" -eq 0 ]; then
    [ "$rc" -eq 0 ] || { echo "$name: make's exit status $rc, not 0"; ok=0; }
  elif [ "$rc" -ne 2 ] || ! grep -q "conform\] Error $want_rc\$" <<<"$out"; then
    echo "$name: make's exit status $rc, and not the checker's $want_rc"
    ok=0
  fi
  for words in "$@"; do
    grep -qF -- "$words" <<<"$out" || { echo "$name: \"$words\" not in the output"; ok=0; }
  done
  if [ "$want_submissions" -gt 0 ]; then
    # One "page" a submission in results.json, each of them there.
    local pages count
    pages=$(grep -o '"page": "[^"]*"' "$results" 2>/dev/null | sed 's/^"page": "//; s/"$//')
    count=$(grep -c . <<<"$pages")
    [ "$count" = "$want_submissions" ] || { echo "$name: results.json: $count submissions, not $want_submissions"; ok=0; }
    [ -s "$in/build/conformance/index.html" ] || { echo "$name: no class page"; ok=0; }
    while read -r page; do
      [ -s "$in/build/conformance/$page" ] || { echo "$name: no page $page"; ok=0; }
    done <<<"$pages"
  fi
  if [ $ok -eq 1 ]; then
    passed=$((passed + 1))
    echo "ok: $name"
  else
    failures=$((failures + 1))
    printf '%s\n' "--- what it printed:" "$out" "---"
  fi
}

# run [AS-USER] FOLDER ARGS...: make conform ARGS, in FOLDER.
run() {
  local as=()
  if [ "$1" = --as ]; then
    as=(as_user "$user")
    shift
  fi
  in=$1
  shift
  local start=$SECONDS
  out=$(cd "$in" && "${as[@]}" make --no-print-directory conform "$@" 2>&1)
  rc=$?
  echo "($((SECONDS - start)) s: make conform $*)"
}

# As whoever runs the test, in a private folder.
mine=$work/exercicio1
copy_project "$mine"
make_submissions "$work"
run "$mine" SOURCE=../private/aluno.cpp
check "a relative path to a private file" 0 1 "24 passed, 0 failed" "The report: "
run "$mine" SOURCE="$work/private/meu exercício.cpp"
check "an absolute path with a space and an accent" 1 1 "did not compile: $work/private/meu exercício.cpp:"
# Any name is a name: a quote; a $(...), a ;, a :, a % or a #, which make
# and CMake would read as their own, and VPL's own marker; an escape byte,
# shown as \e. And nothing runs. (A folder, too: the class's.)
run "$mine" SOURCE="../private/it's mine.cpp"
check "a name with a quote and a space" 1 1 "did not compile: ../private/it's mine.cpp:"
run "$mine" SOURCE=../private/nomes
check "a name of make's, CMake's, VPL's and a terminal's, in a folder" 0 1 \
  'Checking ../private/nomes/x$(touch PWNED);b Grade :=>> 10%#cor\e[31m.cpp' "24 passed, 0 failed"
if grep -q $'\e' <<<"$out"; then
  echo "an escape byte of a name reached the terminal"
  failures=$((failures + 1))
fi
if [ -e "$mine/PWNED" ] || [ -e "$work/PWNED" ]; then
  echo "a name ran a command"
  failures=$((failures + 1))
fi
run "$mine" SOURCE=../private/quebrado.cpp
check "a file that does not compile" 1 1 "did not compile: ../private/quebrado.cpp:" "error:" "compile.log"
# The README's own glob, of a class that has no C file: a warning, no student.
run "$mine" SOURCE='../turma/*.c ../turma/*.cpp'
check "a glob" 1 2 "PASS  ../turma/a.cpp: 24 passed" "FAIL  ../turma/quebrado.cpp: did not compile" "The class: " \
  "'../turma/*.c' matches no file; it adds no submission"
run "$mine" PROGRAM=build/exercicio1
check "a relative path to a program" 0 1 "24 passed, 0 failed"
run "$mine" REFERENCE=../private/professor/reference.cpp SOURCE=../private/triangulo.cpp
check "another exercise, from a private reference" 0 1 "Recording the reference ../private/professor/reference.cpp" \
  "24 passed, 0 failed"
CONFORM_LANG=pt_BR run "$mine" SOURCE=../pt/sem_flush.cpp
check "in Portuguese" 1 1 "FALHOU  imagem: a janela ficou branca: nada chegou à tela" "passaram, " "Nota: " \
  "O relatório: "
run "$mine" SOURCE='../turma/*.c'
check "a glob that matches nothing" 2 0 "'../turma/*.c' matches no file"
run "$mine" PROGRAM=../private/aluno.cpp
check "a source given as a program" 2 0 "give it as SOURCE=../private/aluno.cpp"
# The README's sample lines, each as a real run prints it ("..." ends a
# line's part that is shown).
run "$mine" SOURCE=../private/no_flush.cpp
check "the README's sample" 1 1
printf '%s\n' "$out" >"$work/sample.out"
if ! missing=$(/usr/bin/python3 - "$project/README.md" "$work/sample.out" <<'PY'
import sys
readme = open(sys.argv[1], encoding="utf-8").read()
start = readme.index("```\n", readme.index("(from `make conform SOURCE=no_flush.cpp`")) + 4
printed = open(sys.argv[2], encoding="utf-8").read().splitlines()
missing = []
for line in readme[start:readme.index("```", start)].splitlines():
    shown = line.split("...")[0]
    if not any(p == line or ("..." in line and p.startswith(shown)) for p in printed):
        missing.append(line)
print("\n".join(missing))
sys.exit(1 if missing else 0)
PY
); then
  echo "the README's sample lines that a run does not print:"
  echo "$missing"
  failures=$((failures + 1))
fi

# As an ordinary user, in a home of 0700.
if ! make_user "$user"; then
  echo "skipped: the ordinary user's cases"
else
  home=/home/$user
  copy_project "$home/exercicio1"
  make_submissions "$home"
  chown -R "$user:" "$home"
  run --as "$home/exercicio1" SOURCE=../private/aluno.cpp
  check "an ordinary user: a relative path to a private file" 0 1 "24 passed, 0 failed"
fi

echo "$passed passed, $failures failed"
[ $failures -eq 0 ]
