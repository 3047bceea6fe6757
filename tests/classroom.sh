#!/usr/bin/env bash
# GitHub Classroom's workflow of docs/grading.md, its steps run as written,
# in order, by an ordinary user whose user namespaces are refused (as
# AppArmor refuses them on ubuntu-latest): each under the seccomp double
# that refuses them. The checker's repository is a git repository of the
# project as it is; the student's holds our main.cpp; `sudo` is the user
# itself, as the packages are installed already and the script that the
# step runs checks them. Ours must pass, under Landlock. Then no_flush must
# get, under Landlock, the verdicts that bubblewrap gives the same user. Exits with 77 (skipped) where no user can be made.
#
#   tests/classroom.sh PROJECT-FOLDER BUILD-FOLDER
set -uo pipefail
project=$(cd "$1" && pwd)
build=$(cd "$2" && pwd)
# shellcheck source=tests/ordinary_user.sh
. "$project/tests/ordinary_user.sh"

take_user exercicio1-classroom "the Classroom workflow as an ordinary user"
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

copy_project "$home/checker"
(cd "$home/checker" && git init -q && git add -A &&
  git -c user.name=classroom -c user.email=classroom@localhost commit -qm "the checker") || exit 1
mkdir -p "$home/student" "$home/class" "$home/bin"
cp "$project/main.cpp" "$home/student/"
cp "$build/tests/copies/no_flush.cpp" "$home/class/"
cp "$build/tests/without-user-namespaces" "$home/bin/"
printf '#!/bin/sh\nexec "$@"\n' >"$home/bin/sudo"
chmod +x "$home/bin/sudo"
chown -R "$user:" "$home"

# As the workflow's steps run: in the student's checkout, with the job's
# variable, where no user namespace can be made.
step() {
  as_user "$user" env CHECKER="$home/checker" PATH="$home/bin:/usr/bin:/bin" \
    bash -c 'cd ~/student && exec ~/bin/without-user-namespaces bash -ec "$1"' bash "$1"
}

workflow=$(awk '/^# \.github\/workflows\/classroom\.yml$/ {on = 1} on && /^```$/ {exit} on' "$project/docs/grading.md")
mapfile -t steps < <(sed -n -E 's/^ +(- )?(run|command): (.*)$/\3/p' <<<"$workflow")
[ ${#steps[@]} -eq 3 ] || { fail "docs/grading.md's workflow has ${#steps[@]} commands, not 3"; exit 1; }
start=$SECONDS
for i in 0 1 2; do
  step "${steps[$i]}" >"$home/step-$i.log" 2>&1
  status=$?
  if [ $status -ne 0 ]; then
    tail -30 "$home/step-$i.log"
    fail "step $((i + 1)), ${steps[$i]}, ended with status $status"
  fi
done
grep -q "^The sandbox: landlock" "$home/step-2.log" || fail "the grader's run did not say that Landlock ran it"
echo "($((SECONDS - start)) s: the workflow's steps)"

# The same class under Landlock and under bubblewrap: every line's status
# and every score equal.
results=$home/exercicio1/build/conformance/results.json
class() {
  local name=$1
  shift
  as_user "$user" bash -c 'cd ~ && exec "$@" make -s -C ~/exercicio1 conform SOURCE="$HOME/class"' bash "$@" \
    >"$home/class-$name.log" 2>&1
  cp "$results" "$home/results-$name.json" 2>/dev/null || { tail -20 "$home/class-$name.log"; fail "no results.json"; }
}
class landlock "$home/bin/without-user-namespaces"
class bubblewrap env
python3 - "$home/results-landlock.json" "$home/results-bubblewrap.json" <<'PY' || fail "Landlock's verdicts are not bubblewrap's"
import json, sys
def verdicts(path):
    run = json.load(open(path))
    return run["sandbox"], {(s["given"], line["behaviour"], line["desktop"]): line["status"]
                            for s in run["submissions"] for line in s["behaviours"]}, \
        {s["given"]: s.get("score") for s in run["submissions"]}
(landlock, lines, scores), (bubblewrap, lines_b, scores_b) = verdicts(sys.argv[1]), verdicts(sys.argv[2])
print(f"{landlock}: {len(lines)} lines; {bubblewrap}: {len(lines_b)} lines; scores {scores} and {scores_b}")
ok = landlock == "landlock" and bubblewrap == "bubblewrap" and lines == lines_b and scores == scores_b and lines
for key in sorted(set(lines) | set(lines_b)):
    if lines.get(key) != lines_b.get(key):
        print(f"  {key}: {lines.get(key)} under Landlock, {lines_b.get(key)} under bubblewrap")
sys.exit(0 if ok else 1)
PY
echo "($((SECONDS - start)) s in all)"
exit $((failures > 0))
