#!/usr/bin/env bash
# make conform ENGINE=slurm on a real Slurm cluster of this machine
# (tests/slurm_cluster.sh), as a teacher types it where sbatch reaches the
# cluster: a class of three (ours, no_flush and one that does not compile:
# each way a task ends) through a job array and its merge. The
# merged page and results.json must be a local run's of the same class,
# times aside. Then again, for two of them, with one task cancelled
# halfway: NOT CHECKED, and the other as before. Exits 77 (skipped) where no namespace
# or no Slurm can be had.
#
#   tests/conform_slurm.sh PROJECT-FOLDER BUILD-FOLDER
set -uo pipefail
project=$(cd "$1" && pwd)
build=$(cd "$2" && pwd)
for tool in slurmctld slurmd sbatch munged mungekey; do
  command -v "$tool" >/dev/null || { echo "SKIP: no $tool: apt-get install slurmctld slurmd slurm-client munge"; exit 77; }
done
unshare --net --uts true 2>/dev/null || { echo "SKIP: no network namespace can be made here"; exit 77; }

work=$(mktemp -d /tmp/exercicio1-slurm.XXXXXX)
chmod 755 "$work" # munged must reach its socket through it
# shellcheck source=tests/slurm_cluster.sh
. "$project/tests/slurm_cluster.sh"
finish() {
  if [ -n "${cluster_controller:-}" ]; then
    on_cluster scancel --quiet --user=root 2>/dev/null
    cluster_wait 60 "jobs still running" no_jobs
  fi
  cluster_down
  rm -rf "$work"
}
trap finish EXIT
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}
no_jobs() { [ -z "$(on_cluster squeue -h -o %i)" ]; }

start=$SECONDS
cluster_up "$work/cluster" || { tail -n 5 "$work"/cluster/*.log "$work"/cluster/*.out; exit 1; }
echo "($((SECONDS - start)) s: a cluster of ${#cluster_nodes[@]} nodes)"

class=$work/class
mkdir -p "$class"
cp "$project/main.cpp" "$class/ours.cpp"
for copy in no_flush does_not_compile; do cp "$build/tests/copies/$copy.cpp" "$class/"; done

start=$SECONDS
"$build/tools/conform" "$work/local" --source "$class" >"$work/local.log" 2>&1
echo "($((SECONDS - start)) s: the class here)"

# As typed, where the cluster is reached, with the build's own settings so
# that make builds nothing anew.
werror=$(sed -n 's/^EXERCICIO1_WERROR:BOOL=//p' "$build/CMakeCache.txt")
results=$build/conformance-slurm
# submit NAME FOLDER COUNT: the class in FOLDER, of COUNT submissions.
submit() {
  on_cluster make -s -C "$project" conform SOURCE="$2" ENGINE=slurm BUILD_DIR="$build" WERROR="${werror:-OFF}" \
    SBATCH='--time=30 --cpus-per-task=1' >"$work/submit-$1.log" 2>&1 || {
    fail "make conform ENGINE=slurm: $(tail -3 "$work/submit-$1.log")"
    return 1
  }
  array=$(sed -n "s/^Slurm job \\([0-9]*\\) checks the $3 submissions.*/\\1/p" "$work/submit-$1.log")
  merge=$(sed -n 's/^job \([0-9]*\) merges them.*/\1/p' "$work/submit-$1.log")
  if [ -z "$array" ] || [ -z "$merge" ]; then
    fail "no job ids: $(cat "$work/submit-$1.log")"
    return 1
  fi
}
merged() {
  if ! cluster_wait 900 "job $merge did not end" no_jobs || [ ! -s "$results/class/results.json" ]; then
    fail "no merged class: $(tail -n 5 "$results/merge.log")"
    return 1
  fi
}
# The local run's and the merged results, times aside: equal, or, for a
# merge of some of the class, each as here but the named submission, which
# must then be NOT CHECKED. A check's whole words, the CPU time that a
# reason measured, and what a failing check saw when its wait ended (its
# reason and its picture), differ from run to run wherever it runs: a frame
# more or less, a resize granted or not yet on a loaded machine. The
# statuses may not; and the merge itself keeps all, as conform_core's
# Merge test shows.
compare() {
  python3 - "$work/local" "$results/class" "${1:-}" <<'PY'
import json, re, sys
local, merged, killed = sys.argv[1:4]
def measured(text):
    return re.sub(r"[0-9.]+ ms\b", "N ms", text)
def without_times(value):
    if isinstance(value, dict):
        return {k: without_times(v) for k, v in value.items() if k not in ("seconds", "details", "pictures")
                and not (k == "reason" and value.get("status", "PASS") != "PASS")}
    if isinstance(value, list):
        return [without_times(v) for v in value]
    return measured(value) if isinstance(value, str) else value
def results(folder):
    return without_times(json.load(open(folder + "/results.json")))
def first_difference(x, y, at=""):
    if type(x) != type(y) or not isinstance(x, (dict, list)):
        return None if x == y else f"{at}: {str(x)[:200]!r} here, {str(y)[:200]!r} merged"
    keys = sorted(set(x) | set(y)) if isinstance(x, dict) else range(max(len(x), len(y)))
    for k in keys:
        if isinstance(x, list) and (k >= len(x) or k >= len(y)):
            return f"{at}: {len(x)} here, {len(y)} merged"
        d = first_difference(x.get(k) if isinstance(x, dict) else x[k], y.get(k) if isinstance(y, dict) else y[k],
                             f"{at}/{k}")
        if d:
            return d
    return None
a, b = results(local), results(merged)
if killed:
    a["submissions"] = [s for s in a["submissions"] if s["name"] in [t["name"] for t in b["submissions"]]]
names = [s["name"] for s in a["submissions"]], [s["name"] for s in b["submissions"]]
ok = names[0] == names[1] and len(names[1]) > 1
if not ok:
    print(f"  submissions {names[0]} here, {names[1]} merged")
for x, y in zip(a["submissions"], b["submissions"]):
    if x["name"] == killed:
        if "not_checked" not in y or y["behaviours"]:
            print(f"  {killed}: not NOT CHECKED: {str(y)[:300]}")
            ok = False
    elif x != y:
        print(f"  {x['name']}{first_difference(x, y)}")
        ok = False
a.pop("submissions"); b.pop("submissions")
if a != b:
    print(f"  the runs' facts: {a} here, {b} merged")
    ok = False
if not killed:
    page = lambda f: measured(open(f + "/index.html").read())
    if page(local) != page(merged):
        print("  the class pages differ")
        ok = False
sys.exit(0 if ok else 1)
PY
}

start=$SECONDS
submit whole "$class" 3 && merged && {
  compare || fail "the merged class is not the class checked here"
  echo "($((SECONDS - start)) s: the class through Slurm)"
}
tasks_on=$(on_cluster sh -c "grep -l 'Launching batch job' $work/cluster/slurmd-*.log" 2>/dev/null | wc -l)
[ "$tasks_on" -eq 2 ] || fail "the tasks ran on $tasks_on of the 2 nodes"

# Again, for ours.cpp and the one that does not compile, with the task of
# ours.cpp (index 1 of 2, by name) cancelled once its checks have begun.
find "$class" -type f ! -name ours.cpp ! -name does_not_compile.cpp -delete
submit killed "$class" 2 && {
  cluster_wait 600 "ours.cpp's checks never began" test -e "$results/ours.cpp/ours.cpp/first-shown.png" &&
    on_cluster scancel "${array}_1"
  merged && { compare ours.cpp || fail "the merge with a cancelled task"; }
  grep -q "^NOT CHECKED  ours.cpp: its check never finished" "$results/merge.log" ||
    fail "the merge's lines do not say ours.cpp was not checked: $(cat "$results/merge.log")"
}
echo "$failures failed"
[ "$failures" -eq 0 ]
