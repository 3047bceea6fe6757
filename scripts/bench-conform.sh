#!/usr/bin/env bash
# make bench-conform: what make conform costs, in wall time and in CPU time
# (core-seconds, of every process it starts, through a cgroup of its own):
#   - one submission each of ours, a faulty copy and a hung copy;
#   - the floor, the least that a full check needs (tools/conform-floor),
#     and how many times that ours costs;
#   - a class of CLASS copies of ours (100 unless given), and when its first
#     submission's results were there.
# As root, where the cgroup can be made; elsewhere the CPU time is the
# children's, as getrusage counts it (daemons they leave are missed).
#
#   scripts/bench-conform.sh BUILD_DIR [CLASS]
set -euo pipefail
build=$1
class=${2:-100}
work=$(mktemp -d "${TMPDIR:-/tmp}/exercicio1-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT

# A cgroup for one measurement: cgroup v2's cpu.stat, or v1's cpuacct.
cgroup=""
if [ -w /sys/fs/cgroup/cgroup.procs ] && [ -f /sys/fs/cgroup/cgroup.controllers ]; then
  cgroup=/sys/fs/cgroup/exercicio1-bench-$$
elif [ -w /sys/fs/cgroup/cpuacct ]; then
  cgroup=/sys/fs/cgroup/cpuacct/exercicio1-bench-$$
fi

# Runs the command; sets `wall` and `cpu` (seconds) and `started` (when it
# began, in seconds since the epoch).
measure() {
  started=$(date +%s.%N)
  if [ -n "$cgroup" ] && mkdir "$cgroup" 2>/dev/null; then
    bash -c 'echo $$ > "$1/cgroup.procs" && shift && exec "$@"' _ "$cgroup" "$@" || true
    if [ -f "$cgroup/cpu.stat" ]; then
      cpu=$(awk '$1 == "usage_usec" { printf "%.2f", $2 / 1e6 }' "$cgroup/cpu.stat")
    else
      cpu=$(awk '{ printf "%.2f", $1 / 1e9 }' "$cgroup/cpuacct.usage")
    fi
    rmdir "$cgroup" 2>/dev/null || true
  else
    local before after
    before=$(times | awk 'NR == 2 { print }')
    "$@" || true
    after=$(times | awk 'NR == 2 { print }')
    cpu=$(awk -v a="$before" -v b="$after" 'function s(t,  m) { split(t, m, /[ms]/); return m[1] * 60 + m[2] + m[3] * 60 + m[4] }
      BEGIN { printf "%.2f", s(b) - s(a) }')
  fi
  wall=$(awk -v s="$started" -v e="$(date +%s.%N)" 'BEGIN { printf "%.2f", e - s }')
}

conform() { "$build/tools/conform" "$work/out-$1" "${@:2}" >"$work/log-$1" 2>&1; }

printf '%-34s %9s %13s\n' "" "wall s" "core-seconds"
for copy in exercicio1 tests/no_flush tests/hangs_in_display; do
  name=$(basename "$copy")
  measure conform "$name" --program "$build/$copy"
  printf '%-34s %9s %13s\n' "one submission: $name" "$wall" "$cpu"
  [ "$name" = exercicio1 ] && ours=$cpu
done

EXERCICIO1_SANDBOX=$(sed -n 's/^The sandbox: //p' "$work/log-exercicio1")
export EXERCICIO1_SANDBOX
measure "$build/tools/conform-floor" "$build/exercicio1"
printf '%-34s %9s %13s\n' "the floor" "$wall" "$cpu"
printf '%-34s %23s\n' "ours over the floor" "$(awk -v a="$ours" -v b="$cpu" 'BEGIN { printf "%.2f x", a / b }')"

mkdir "$work/class"
for i in $(seq -w 1 "$class"); do cp "$build/exercicio1" "$work/class/s$i"; done
programs=()
for p in "$work/class"/s*; do programs+=(--program "$p"); done
# When the first submission was done: the first progress line that says so.
measure conform class "${programs[@]}"
first=$(grep -m1 -n " of $class checked" "$work/log-class" >/dev/null && echo yes || echo no)
printf '%-34s %9s %13s\n' "a class of $class copies of ours" "$wall" "$cpu"
first_at=$(awk -v s="$started" '{ print }' "$work/first" 2>/dev/null || true)
if [ -n "$first_at" ]; then
  printf '%-34s %9s\n' "its first results after" "$(awk -v s="$started" -v f="$first_at" 'BEGIN { printf "%.2f", f - s }')"
fi
echo "($(nproc) cores)"
