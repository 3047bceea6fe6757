#!/usr/bin/env bash
# make bench-conform: what make conform costs, in wall time and in CPU time
# (core-seconds of every process it starts, counted by a cgroup of its own):
#   - one submission each: ours, a faulty copy (no glFlush) and a copy that
#     hangs in its display callback, each the median of 3 runs;
#   - the floor, the least that a full check of ours needs
#     (tools/conform-floor), measured the same way, and ours over it;
#   - a class of CLASS copies of ours, and how soon its first submission's
#     results were written.
# Where no cgroup can be made (not root), the CPU time is the one that
# getrusage gives of the children waited for, which misses what they leave
# running.
#
#   scripts/bench-conform.sh BUILD_DIR [CLASS]
set -euo pipefail
build=$(cd "$1" && pwd)
class=${2:-100}
export LC_ALL=C
unset LANGUAGE CONFORM_LANG
work=$(mktemp -d "${TMPDIR:-/tmp}/exercicio1-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT

# cgroup v2's cpu.stat, or v1's cpuacct.usage.
cgroup=""
if [ -f /sys/fs/cgroup/cgroup.controllers ] && [ -w /sys/fs/cgroup ]; then
  cgroup=/sys/fs/cgroup/exercicio1-bench-$$
elif [ -d /sys/fs/cgroup/cpuacct ] && [ -w /sys/fs/cgroup/cpuacct ]; then
  cgroup=/sys/fs/cgroup/cpuacct/exercicio1-bench-$$
fi

# Runs the command, its output to nowhere; sets `started` (seconds since
# the epoch), `wall` and `cpu`, in seconds.
measure() {
  started=$(date +%s.%N)
  if [ -n "$cgroup" ] && mkdir "$cgroup" 2>/dev/null; then
    (echo "$BASHPID" >"$cgroup/cgroup.procs" && "$@") >/dev/null 2>&1 || true
    if [ -f "$cgroup/cpu.stat" ]; then
      cpu=$(awk '$1 == "usage_usec" { printf "%.1f", $2 / 1e6 }' "$cgroup/cpu.stat")
    else
      cpu=$(awk '{ printf "%.1f", $1 / 1e9 }' "$cgroup/cpuacct.usage")
    fi
    rmdir "$cgroup"
  else
    local times
    times=$( { TIMEFORMAT='%U %S'; time "$@" >/dev/null 2>&1 || true; } 2>&1)
    cpu=$(awk -v t="$times" 'BEGIN { split(t, f, " "); printf "%.1f", f[1] + f[2] }')
  fi
  wall=$(awk -v s="$started" -v e="$(date +%s.%N)" 'BEGIN { printf "%.1f", e - s }')
}

# make conform on the given submissions into an output folder NAME, its
# lines in log-NAME; first-NAME holds when it said the first was checked.
conform() {
  local name=$1
  shift
  "$build/tools/conform" "$work/out-$name" "$@" 2>&1 | while IFS= read -r line; do
    case $line in "1 of "*) date +%s.%N >"$work/first-$name" ;; esac
    printf '%s\n' "$line"
  done >"$work/log-$name"
}

row() { printf '%-40s %8s %14s\n' "$@"; }

# One submission's figures vary by some 15 % from run to run on a shared
# machine: each is the median of `rounds` runs, by core-seconds, and ours
# and the floor take turns, so that both meet the same machine.
rounds=3
declare -A runs
take() {
  local key=$1
  shift
  measure "$@"
  runs[$key]+="$cpu $wall"$'\n'
}
median() {
  read -r cpu wall < <(printf '%s' "${runs[$1]}" | sort -n | sed -n "$(((rounds + 1) / 2))p")
}
for _ in $(seq "$rounds"); do
  for copy in exercicio1 tests/no_flush tests/hangs_in_display; do
    take "$copy" conform "$(basename "$copy")" --program "$build/$copy"
  done
  take floor env EXERCICIO1_SANDBOX=1 "$build/tools/conform-floor" "$build/exercicio1"
done

row "" "wall s" "core-seconds"
for copy in exercicio1 tests/no_flush tests/hangs_in_display; do
  median "$copy"
  row "one submission: $(basename "$copy")" "$wall" "$cpu"
  if [ "$copy" = exercicio1 ]; then ours=$cpu; fi
done
median floor
row "the floor, for ours" "$wall" "$cpu"
row "ours over the floor" "" "$(awk -v a="$ours" -v b="$cpu" 'BEGIN { printf "%.2f x", a / b }')"

mkdir "$work/class"
programs=()
for i in $(seq -w 1 "$class"); do
  cp "$build/exercicio1" "$work/class/s$i"
  programs+=(--program "$work/class/s$i")
done
measure conform class "${programs[@]}"
row "a class of $class copies of ours" "$wall" "$cpu"
if [ -f "$work/first-class" ]; then
  row "  its first results written after" "$(awk -v s="$started" -v f="$(cat "$work/first-class")" \
    'BEGIN { printf "%.1f", f - s }')" ""
fi
grep -q "^PASS  $work/class/s$(seq -w 1 "$class" | tail -1):" "$work/log-class" ||
  echo "bench-conform: the class did not pass whole: see a run of make conform" >&2
echo "on $(nproc) cores; $( [ -n "$cgroup" ] && echo "CPU time by cgroup" || echo "CPU time by getrusage")"
