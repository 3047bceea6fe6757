# Sourced by the tests that run the checker as a person would: a fresh copy
# of the project, and an ordinary user that the test makes (as root only).
# The caller sets $project, and calls `forget_user` when done.

# copy_project DEST: the project as it is, files only, as a fresh clone has it.
copy_project() {
  mkdir -p "$1"
  (cd "$project" && git ls-files -z | tar --null -T - -cf -) | tar -C "$1" -xf -
}

# make_user NAME: the user, with a home of 0700; says why not and fails
# where it cannot be made.
make_user() {
  if [ "$(id -u)" -ne 0 ]; then
    echo "only root can make the user"
    return 1
  fi
  if ! id "$1" >/dev/null 2>&1; then
    # Another test may hold the account files' lock a moment.
    local deadline=$((SECONDS + 30))
    until useradd --create-home --shell /bin/sh "$1"; do
      [ $SECONDS -lt $deadline ] || { echo "useradd failed"; return 1; }
      sleep 0.5
    done
    made_user=$1
  fi
  chmod 700 "/home/$1"
}

# take_user NAME WHAT: the test's own user, forgotten when the test ends,
# with its home in $home; where none can be made, says that WHAT is skipped
# and exits with 77.
take_user() {
  user=$1
  trap forget_user EXIT
  if ! make_user "$user"; then
    echo "skipped: $2"
    exit 77
  fi
  home=/home/$user
}

forget_user() {
  [ -n "${made_user:-}" ] || return 0
  local deadline=$((SECONDS + 30))
  until userdel -r "$made_user" >/dev/null 2>&1 || ! id "$made_user" >/dev/null 2>&1; do
    [ $SECONDS -lt $deadline ] || return 0
    sleep 0.5
  done
}

# as_user NAME COMMAND...: COMMAND as that user, with a bare environment;
# but a compiler cache that the run set up (as CI does) is the user's too.
as_user() {
  local name=$1 cache=() variable
  shift
  for variable in $(compgen -e | grep -E '^(CCACHE_[A-Z_]+|CMAKE_C(XX)?_COMPILER_LAUNCHER)$'); do
    cache+=("$variable=${!variable}")
  done
  setpriv --reuid="$name" --regid="$name" --init-groups env -i HOME="/home/$name" PATH=/usr/bin:/bin "${cache[@]}" "$@"
}
