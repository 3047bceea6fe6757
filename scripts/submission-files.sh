# shellcheck shell=bash
# Sourced: the submissions that a folder, or a file that lists them one a
# line, stands for, in the order that a job's index picks them: a folder's
# C and C++ files in the order of their names. Fills the array `files`.
submission_files() {
  local from=$1
  # shellcheck disable=SC2034 # the caller's
  if [ -d "$from" ]; then
    mapfile -t files < <(find "$from" -maxdepth 1 -type f \( -name '*.c' -o -name '*.cpp' -o -name '*.cc' \
      -o -name '*.cxx' \) | LC_ALL=C sort)
  elif [ -f "$from" ]; then
    mapfile -t files < <(grep -v '^$' "$from")
  else
    echo "conform: $from is neither a folder of submissions nor a file that lists them" >&2
    return 2
  fi
}
