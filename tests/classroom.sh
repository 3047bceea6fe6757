#!/usr/bin/env bash
# GitHub Classroom's workflow of docs/grading.md, read from the doc and run as
# a runner of ubuntu-latest runs it: by an ordinary user whose user
# namespaces are refused (as AppArmor refuses them there), each command
# under the seccomp double that refuses them; the `run` steps with bash -e
# and the workflow's variables, each test's command with /bin/sh, PATH and
# HOME alone, as the command grader runs it. The checker's repository is a
# git repository of the project as it is, tagged with the version that the
# workflow pins, with a later commit beside it; `sudo` is the user itself,
# as the packages are installed already and the script that the step runs
# checks them.
#
# Our main.cpp and the copy without glFlush, each in the workflow's language
# and in English (its line removed): Classroom's tests must give each the
# points of the behaviours that results.json says it earned whole, the same
# in both languages; ours all of them, the copy some. A check that leaves no
# results.json, or an incomplete one, must fail its step. Then the copy must
# get, under Landlock, the verdicts that bubblewrap gives the same user.
# Exits with 77 (skipped) where no user can be made.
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
start=$SECONDS

# The workflow's parts, one file each in $wf: env (NAME=VALUE lines), run-N
# (the run steps, in order), tests (ID, max-score and name, tab-separated,
# with each command in test-ID) and artifact (its path). What Classroom or
# its actions would take otherwise fails here.
wf=$home/workflow
mkdir -p "$wf"
awk '/^# \.github\/workflows\/classroom\.yml$/ {on = 1} on && /^```$/ {exit} on' "$project/docs/grading.md" >"$wf/classroom.yml"
/usr/bin/python3 - "$wf" <<'PY' || { fail "docs/grading.md's workflow is not what Classroom runs"; exit 1; }
import os, re, sys, yaml
out = sys.argv[1]
flow = yaml.safe_load(open(os.path.join(out, "classroom.yml")))
faults = []
# The reporter gives Classroom the points of this workflow and job alone.
if flow.get("name") != "Autograding Tests":
    faults.append(f"it is named {flow.get('name')!r}, not 'Autograding Tests'")
jobs = flow.get("jobs", {})
if list(jobs) != ["run-autograding-tests"]:
    faults.append(f"its jobs are {list(jobs)}, not the one run-autograding-tests")
job = next(iter(jobs.values()), {})
env = {**flow.get("env", {}), **job.get("env", {})}
for name in ("CHECKER", "CHECKER_VERSION", "CONFORM_LANG"):
    if name not in env:
        faults.append(f"it sets no {name}")
runs, tests, reporter, artifact = [], [], None, None
for step in job.get("steps", []):
    uses = step.get("uses", "")
    given = step.get("with", {})
    if "run" in step:
        runs.append(step["run"])
    elif uses.startswith("actions/checkout@"):
        pass  # the student's folder is the checkout
    elif uses.startswith("classroom-resources/autograding-command-grader@"):
        score = str(given.get("max-score", ""))
        if not re.fullmatch(r"[1-9][0-9]*", score):
            faults.append(f"test {step.get('id')}: max-score {score!r}: the grader counts whole points")
        tests.append((str(step.get("id")), score, str(given.get("test-name")), str(given.get("command"))))
    elif uses.startswith("classroom-resources/autograding-grading-reporter@"):
        reporter = step
    elif uses.startswith("actions/upload-artifact@"):
        artifact = given.get("path")
        if step.get("if") != "always()":
            faults.append("the pages are kept only where every step before passed (no if: always())")
    else:
        faults.append(f"a step of {uses or step}, which this test cannot run")
if len(runs) != 3:
    faults.append(f"{len(runs)} run steps, not 3 (the checker, its packages, the check)")
if not tests or reporter is None or not artifact:
    faults.append("no tests, no reporter or no artifact")
else:
    runners = re.split(r"[\s,]+", reporter.get("with", {}).get("runners", "").strip())
    if sorted(runners) != sorted(t[0] for t in tests):
        faults.append(f"the reporter's runners {runners} are not the tests {[t[0] for t in tests]}")
    for test_id, *_ in tests:
        value = str(reporter.get("env", {}).get(f"{test_id.upper()}_RESULTS", "")).replace(" ", "")
        if value != f"${{{{steps.{test_id}.outputs.result}}}}":
            faults.append(f"the reporter has no {test_id.upper()}_RESULTS of steps.{test_id}")
for fault in faults:
    print(f"docs/grading.md's workflow: {fault}")
with open(os.path.join(out, "env"), "w") as f:
    f.writelines(f"{name}={value}\n" for name, value in env.items())
for i, run in enumerate(runs, 1):
    with open(os.path.join(out, f"run-{i}"), "w") as f:
        f.write(run + "\n")
with open(os.path.join(out, "tests"), "w") as f:
    f.writelines(f"{test_id}\t{score}\t{name}\n" for test_id, score, name, _ in tests)
for test_id, _, _, command in tests:
    with open(os.path.join(out, f"test-{test_id}"), "w") as f:
        f.write(command)
with open(os.path.join(out, "artifact"), "w") as f:
    f.write(str(artifact))
sys.exit(1 if faults else 0)
PY
mapfile -t workflow_env <"$wf/env"
version=$(sed -n 's/^CHECKER_VERSION=//p' "$wf/env")
artifact=$(sed "s|^~/|$home/|" "$wf/artifact")

# The checker's repository: the version that the workflow pins, and a later
# commit that a clone must not get.
copy_project "$home/checker"
commit() { git -C "$home/checker" -c user.name=classroom -c user.email=classroom@localhost commit -qm "$1"; }
(git -C "$home/checker" init -q && git -C "$home/checker" add -A && commit "the checker" &&
  git -C "$home/checker" tag "$version") || exit 1
pinned=$(git -C "$home/checker" rev-parse HEAD)
(touch "$home/checker/LATER" && git -C "$home/checker" add LATER && commit "a later checker") || exit 1
mkdir -p "$home/student" "$home/bin" "$home/no-results" "$home/incomplete" "$home/by-sha"
cp "$build/tests/without-user-namespaces" "$home/bin/"
printf '#!/bin/sh\nexec "$@"\n' >"$home/bin/sudo"
# make conform as the checker's trouble would end it: nothing written, or a
# grade left incomplete.
printf '#!/bin/sh\nexit 2\n' >"$home/no-results/make"
cat >"$home/incomplete/make" <<'EOF'
#!/bin/sh
mkdir -p "$HOME/exercicio1/build/conformance"
echo '{"submissions": [{"incomplete": true, "points": []}]}' >"$HOME/exercicio1/build/conformance/results.json"
exit 2
EOF
chmod +x "$home/bin/sudo" "$home/no-results/make" "$home/incomplete/make"
chown -R "$user:" "$home"

# run_step N [NAME=VALUE...]: the workflow's Nth run step as the runner runs
# it, with the variables of step_env (the workflow's, or fewer) and these, in
# the student's checkout.
step_env=("${workflow_env[@]}")
run_step() {
  local script=$wf/run-$1
  shift
  as_user "$user" env "${step_env[@]}" CHECKER="$home/checker" LANG=C.UTF-8 PATH="$home/bin:/usr/bin:/bin" "$@" \
    bash -c 'cd "$1" && exec "$2" bash -e "$3"' bash "$home/student" "$home/bin/without-user-namespaces" "$script"
}
# grade ID: the test's command as the command grader runs it; its status.
grade() {
  as_user "$user" env FORCE_COLOR=true bash -c 'cd "$1" && exec "$2" /bin/sh -c "$3"' bash "$home/student" \
    "$home/bin/without-user-namespaces" "$(cat "$wf/test-$1")" >>"$home/grades.log" 2>&1
}

# User namespaces must be refused where the steps run, as on the runner.
if as_user "$user" "$home/bin/without-user-namespaces" unshare -U true 2>/dev/null ||
  as_user "$user" "$home/bin/without-user-namespaces" bwrap --ro-bind / / true 2>/dev/null; then
  fail "a user namespace could be made under the seccomp double"
  exit 1
fi

# The checker, at the pinned version, by its tag and by its commit.
run_step 1 >"$home/step-1.log" 2>&1 || { cat "$home/step-1.log"; fail "the clone of the checker at $version"; exit 1; }
head_of() { as_user "$user" git -C "$1" rev-parse HEAD; }
[ "$(head_of "$home/exercicio1")" = "$pinned" ] && [ ! -e "$home/exercicio1/LATER" ] ||
  fail "the clone at $version is not the commit tagged $version"
run_step 1 HOME="$home/by-sha" CHECKER_VERSION="$pinned" >"$home/step-1-sha.log" 2>&1 &&
  [ "$(head_of "$home/by-sha/exercicio1")" = "$pinned" ] ||
  { cat "$home/step-1-sha.log"; fail "the clone of the checker at its commit $pinned"; }
run_step 2 >"$home/step-2.log" 2>&1 || { tail -20 "$home/step-2.log"; fail "the step that installs the packages"; }

# check SUBMISSION LANGUAGE: the check's step on it, in LANGUAGE (pt_BR as the
# workflow has it; en with its line removed), then every test. Each test's
# status is in grades-SUBMISSION-LANGUAGE, and the run's results.json beside it.
check() {
  local submission=$1 language=$2 name=$1-$2 said='^Nota: ' variable
  step_env=("${workflow_env[@]}")
  if [ "$language" = en ]; then
    said='^Score: '
    step_env=()
    for variable in "${workflow_env[@]}"; do
      [[ $variable == CONFORM_LANG=* ]] || step_env+=("$variable")
    done
  fi
  install -o "$user" -m 644 "$home/submissions/$submission" "$home/student/main.cpp"
  rm -rf "$home/exercicio1/build/conformance" # as a fresh runner has it
  local began=$SECONDS
  run_step 3 >"$home/check-$name.log" 2>&1 ||
    { tail -30 "$home/check-$name.log"; fail "$name: the check's step failed"; }
  echo "($((SECONDS - began)) s: the check of $name)"
  grep -q "$said" "$home/check-$name.log" || fail "$name: the check's lines are not in $language"
  [ -s "$artifact/index.html" ] && [ -s "$artifact/main.cpp/index.html" ] ||
    fail "$name: no pages in the artifact's folder, $artifact"
  if [ "$language" = pt_BR ] && ! grep -q 'lang="pt-BR"' "$artifact/main.cpp/index.html"; then
    fail "$name: the page is not in Portuguese"
  fi
  cp "$artifact/results.json" "$home/results-$name.json" 2>/dev/null || fail "$name: no results.json"
  local test_id
  : >"$home/grades-$name"
  while IFS=$'\t' read -r test_id _; do
    grade "$test_id"
    echo "$test_id $?" >>"$home/grades-$name"
  done <"$wf/tests"
}
mkdir -p "$home/submissions"
cp "$project/main.cpp" "$home/submissions/main.cpp"
cp "$build/tests/copies/no_flush.cpp" "$home/submissions/no_flush.cpp"
for submission in main.cpp no_flush.cpp; do
  for language in pt_BR en; do
    check "$submission" "$language"
  done
done

# The points that Classroom gives: each test's max-score where it passed.
# They must be those of the behaviours that results.json says were earned
# whole, the same in both languages, out of the rubric's shares; ours all.
/usr/bin/python3 - "$home" "$wf/tests" <<'PY' || fail "Classroom's points are not the checker's"
import json, sys
home, tests = sys.argv[1], [line.rstrip("\n").split("\t") for line in open(sys.argv[2])]
worth = {test_id: int(score) for test_id, score, _ in tests}
names = {test_id: name for test_id, _, name in tests}
total, ok, given = sum(worth.values()), True, {}
for submission in ("main.cpp", "no_flush.cpp"):
    for language in ("pt_BR", "en"):
        name = f"{submission}-{language}"
        try:
            status = dict(line.split() for line in open(f"{home}/grades-{name}"))
            run = json.load(open(f"{home}/results-{name}.json"))
        except OSError as error:
            print(f"  {name}: {error}")
            sys.exit(1)
        entry = run["submissions"][0]
        earned = {p["behaviour"]: p["passed"] and p["points"] == p["max_points"] for p in entry["points"]}
        points = sum(worth[t] for t in worth if status[t] == "0")
        given[name] = points
        print(f"{name}: {points} of {total} by Classroom (" +
              ", ".join(f"{names[t]} {worth[t] if status[t] == '0' else 0}/{worth[t]}" for t in worth) +
              f"); the checker's score {entry['score']} of {entry['max_score']}, sandbox {run['sandbox']}")
        if run["sandbox"] != "landlock":
            print(f"  {name}: the sandbox was {run['sandbox']}, not landlock")
            ok = False
        if sorted(earned) != sorted(names.values()):
            print(f"  {name}: the tests are of {sorted(names.values())}, results.json's behaviours {sorted(earned)}")
            ok = False
        for test_id in worth:
            behaviour = names[test_id]
            if (status[test_id] == "0") != earned.get(behaviour):
                print(f"  {name}: {behaviour}'s test has status {status[test_id]}, and results.json says "
                      f"{'earned' if earned.get(behaviour) else 'not earned'}")
                ok = False
            shares = {p["behaviour"]: p["max_points"] / entry["max_score"] for p in entry["points"]}
            if abs(worth[test_id] / total - shares.get(behaviour, -1)) > 1e-9:
                print(f"  {name}: {behaviour}'s test is worth {worth[test_id]} of {total}, "
                      f"not the rubric's share, {shares.get(behaviour)}")
                ok = False
        if abs(points / total - entry["score"] / entry["max_score"]) > 1e-9:
            print(f"  {name}: {points} of {total}, and the checker's {entry['score']} of {entry['max_score']}")
            ok = False
for submission in ("main.cpp", "no_flush.cpp"):
    if given[f"{submission}-pt_BR"] != given[f"{submission}-en"]:
        print(f"  {submission}: other points in Portuguese and in English")
        ok = False
if given["main.cpp-en"] != total or not 0 < given["no_flush.cpp-en"] < total:
    print(f"  main.cpp must get all {total} points, and no_flush.cpp some but not all")
    ok = False
sys.exit(0 if ok else 1)
PY

# The checker's own trouble fails the check's step, so that no test runs,
# and says what happened.
step_env=("${workflow_env[@]}")
for trouble in "no-results:make conform wrote no results.json" "incomplete:run the job again"; do
  rm -rf "$home/exercicio1/build/conformance"
  if run_step 3 PATH="$home/${trouble%%:*}:$home/bin:/usr/bin:/bin" >"$home/trouble.log" 2>&1; then
    fail "the check's step passed where make conform left ${trouble%%:*}"
  elif ! grep -q "^::error::.*${trouble#*:}" "$home/trouble.log"; then
    fail "the check's step where make conform left ${trouble%%:*} said: $(tail -2 "$home/trouble.log")"
  fi
done
rm -rf "$home/exercicio1/build/conformance"

# The copy under bubblewrap, for the same user in the same folder: every
# line's status and the score must be Landlock's.
install -o "$user" -m 644 "$home/submissions/no_flush.cpp" "$home/student/main.cpp"
as_user "$user" bash -c 'cd ~ && exec make -s -C ~/exercicio1 conform SOURCE="$HOME/student/main.cpp"' \
  >"$home/bubblewrap.log" 2>&1
cp "$home/exercicio1/build/conformance/results.json" "$home/results-bubblewrap.json" 2>/dev/null ||
  { tail -20 "$home/bubblewrap.log"; fail "no results.json under bubblewrap"; }
python3 - "$home/results-no_flush.cpp-en.json" "$home/results-bubblewrap.json" <<'PY' || fail "Landlock's verdicts are not bubblewrap's"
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
