#!/usr/bin/env bash
# The hostile copies of conform_hostile_test.cpp as an ordinary user where
# user namespaces are refused: the landlock sandbox, the weakest, with
# limits in place of a cgroup; all of them but those the checker itself
# stops; and make conform stopped there. Checked by such a user that this test makes, from a fresh
# copy of the project in its home of 0700, which it builds itself: the
# build of root's folder is out of its reach. Exits with 77 (skipped)
# where no user can be made.
#
#   tests/hostile_as_user.sh PROJECT-FOLDER
set -uo pipefail
project=$(cd "$1" && pwd)
# shellcheck source=tests/ordinary_user.sh
. "$project/tests/ordinary_user.sh"

take_user exercicio1-hostile "the hostile copies as an ordinary user"
copy_project "$home/exercicio1"
chown -R "$user:" "$home/exercicio1"

start=$SECONDS
if ! as_user "$user" bash -c 'cd ~/exercicio1 && cmake -S . -B build -DBUILD_TESTING=ON >build.log 2>&1 &&
    cmake --build build -j "$(nproc)" --target conform_class_tests exercicio1_tests without-user-namespaces >>build.log 2>&1'; then
  tail -40 "$home/exercicio1/build.log"
  exit 1
fi
echo "($((SECONDS - start)) s: the build, as $user)"
status=0
# Where user namespaces are refused, as on Ubuntu 24.04: under Landlock.
start=$SECONDS
as_user "$user" env HOSTILE_AS_ORDINARY_USER=1 HOSTILE_WITHOUT_NAMESPACES=1 \
  "$home/exercicio1/build/tests/without-user-namespaces" "$home/exercicio1/build/tests/conform_class_tests" \
  --gtest_filter='*ConformSandbox*' || status=1
echo "($((SECONDS - start)) s: the acts under Landlock, as $user)"
# And a run stopped there leaves nothing, with no cgroup to end it.
as_user "$user" env HOSTILE_WITHOUT_NAMESPACES=1 \
  "$home/exercicio1/build/tests/without-user-namespaces" "$home/exercicio1/build/tests/exercicio1_tests" \
  --gtest_filter='*ConformStopped*' || status=1
exit $status
