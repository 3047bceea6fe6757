#!/usr/bin/env bash
# The README's commands on fresh Debian 12 systems, typed as a newcomer types
# them: a minimal system made with mmdebstrap from this machine's own apt
# sources, with only make, git and sudo added, the project cloned into it.
#   1. As root: `make run` leaves the picture, then `make test` passes.
#   2. In a second fresh system, as an ordinary user, from a folder of that
#      user's own (0700): `make conform SOURCE=` a copy of main.cpp names the
#      one `sudo apt-get install` line and stops; root runs that line; the
#      same command then passes.
# Each system is entered with bubblewrap, which pivots into it (a chroot
# refuses the user namespaces that make conform's own sandbox makes). The
# machine's /proc is bound, as a nested bubblewrap cannot mount proc over
# the one bubblewrap makes. Downloaded packages and the compiler cache are
# shared with this machine: they save time, and change nothing of what the
# fresh system has installed or finds.
#
#   .ci/fresh-system.sh     (as root)
set -euo pipefail
project=$(cd "$(dirname "$0")/.." && pwd)
[ "$(id -u)" -eq 0 ] || { echo "fresh-system.sh: only root can make a system" >&2; exit 2; }
"$project/scripts/need-packages.sh" mmdebstrap bubblewrap

work=$(mktemp -d /var/tmp/exercicio1-fresh-XXXXXX)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# The system once, as a tarball; each test gets its own copy of it. Its
# package lists are kept, as an installed system has them.
start=$SECONDS
shopt -s nullglob
sources=(/etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources)
shopt -u nullglob
[ -s /etc/apt/sources.list ] && sources+=(/etc/apt/sources.list)
cat "${sources[@]}" | mmdebstrap --quiet --variant=minbase --include=make,git,sudo,ca-certificates,ccache \
  --skip=cleanup/apt/lists bookworm "$work/system.tar" - >"$work/mmdebstrap.log" 2>&1 ||
  { cat "$work/mmdebstrap.log"; exit 1; }
echo "($((SECONDS - start)) s: a minimal Debian 12)"

# new_system NAME: a fresh copy of the system in $work/NAME, with the project
# cloned into /root/exercicio1 from this clone's HEAD.
new_system() {
  mkdir "$work/$1"
  tar -C "$work/$1" -xf "$work/system.tar"
  git clone -q "$project" "$work/$1/root/exercicio1"
}

# Shared with this machine: what apt downloads, and the compiler cache if
# this run has one.
cache=${CCACHE_DIR:-}
enter_options() {
  local root=$1
  local options=(--bind "$root" / --dev-bind /dev /dev --bind /proc /proc --bind /sys /sys
    --bind /var/cache/apt/archives /var/cache/apt/archives --cap-add ALL --die-with-parent)
  [ -e /etc/resolv.conf ] && options+=(--ro-bind /etc/resolv.conf /etc/resolv.conf)
  if [ -n "$cache" ]; then
    mkdir -p "$root/var/cache/ccache"
    options+=(--bind "$cache" /var/cache/ccache)
  fi
  printf '%s\0' "${options[@]}"
}

# in_system NAME USER FOLDER COMMAND: COMMAND (a shell line) in the system,
# as USER, in FOLDER, with the bare environment of a login.
in_system() {
  local name=$1 user=$2 folder=$3 line=$4 home=/root
  [ "$user" = root ] || home=/home/$user
  local options
  mapfile -d '' options < <(enter_options "$work/$name")
  local path=/usr/local/bin:/usr/bin:/bin
  [ "$user" = root ] && path=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin
  local environment=(HOME="$home" USER="$user" LOGNAME="$user" PATH="$path" LANG=C.UTF-8)
  if [ -n "$cache" ]; then
    environment+=(CMAKE_C_COMPILER_LAUNCHER=ccache CMAKE_CXX_COMPILER_LAUNCHER=ccache CCACHE_DIR=/var/cache/ccache
      "CCACHE_BASEDIR=/" CCACHE_NOHASHDIR=true CCACHE_UMASK=000 "CCACHE_IGNOREOPTIONS=${CCACHE_IGNOREOPTIONS:-}")
  fi
  bwrap "${options[@]}" --chdir "$folder" \
    setpriv --reuid="$user" --regid="$user" --init-groups env -i "${environment[@]}" bash -c "$line"
}

# 1. As root, the README's two commands, in order.
new_system root
start=$SECONDS
if ! out=$(in_system root root /root/exercicio1 'make run' 2>&1); then
  printf '%s\n' "$out" | tail -30
  fail "make run, as root on a fresh system"
elif [ ! -s "$work/root/root/exercicio1/build/exercicio1.png" ]; then
  fail "make run left no picture in build/exercicio1.png"
elif ! grep -q 'build/exercicio1.png' <<<"$out"; then
  fail "make run did not say where the picture is"
fi
echo "($((SECONDS - start)) s: make run, as root on a fresh system)"
start=$SECONDS
if ! out=$(in_system root root /root/exercicio1 'make test' 2>&1); then
  printf '%s\n' "$out" | tail -40
  fail "make test, as root on a fresh system"
else
  grep -E '^[0-9]+% tests passed' <<<"$out" || fail "make test ran no test"
fi
echo "($((SECONDS - start)) s: make test, as root on a fresh system)"
rm -rf "$work/root"

# 2. As an ordinary user, make conform first.
new_system user
in_system user root / 'useradd --create-home --shell /bin/bash student && chmod 700 /home/student &&
  mv /root/exercicio1 /home/student/ && mkdir -m 700 /home/student/mine &&
  cp /home/student/exercicio1/main.cpp /home/student/mine/ && chmod 600 /home/student/mine/main.cpp &&
  chown -R student: /home/student'
conform='make conform SOURCE=../mine/main.cpp'
start=$SECONDS
out=$(in_system user student /home/student/exercicio1 "$conform" 2>&1) && fail "$conform passed before its packages were installed"
line=$(grep -E '^  sudo apt-get install [a-z0-9.+ -]+$' <<<"$out" || true)
if [ "$(grep -c . <<<"$line")" -ne 1 ] || ! grep -q '^Missing Debian packages. Install them with:$' <<<"$out"; then
  printf '%s\n' "$out" | tail -20
  fail "$conform, as a user, did not name one sudo apt-get install line"
else
  # As root would type it, answering apt's question.
  if ! in_system user root / "${line#  }" <<<y >"$work/apt.log" 2>&1; then
    tail -20 "$work/apt.log"
    fail "root's ${line#  }"
  fi
  if ! out=$(in_system user student /home/student/exercicio1 "$conform" 2>&1); then
    printf '%s\n' "$out" | tail -30
    fail "$conform, as a user, once root installed the packages"
  else
    grep -q '^24 passed, 0 failed$' <<<"$out" || {
      printf '%s\n' "$out" | tail -30
      fail "$conform did not pass main.cpp"
    }
  fi
fi
echo "($((SECONDS - start)) s: make conform, as a user on a fresh system)"

if [ $failures -eq 0 ]; then
  echo "The README's commands on a fresh system: 3 passed, 0 failed"
else
  echo "The README's commands on a fresh system: $failures failed"
  exit 1
fi
