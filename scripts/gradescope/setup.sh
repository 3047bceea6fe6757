#!/usr/bin/env bash
# Gradescope runs this once, as root, to make the autograder's image
# (Ubuntu 22.04 unless the autograder says otherwise; Debian 12 works too):
# it installs what the checks need and builds them. AUTOGRADER_ROOT, where
# set, stands for /autograder, to try it outside a container.
set -euo pipefail
root=${AUTOGRADER_ROOT:-/autograder}
here=$root/source

# The packages that make conform needs, as the Makefile lists them.
packages=(@PACKAGES@)
export DEBIAN_FRONTEND=noninteractive
apt-get update -q
# Ubuntu 22.04 ships freeglut 2.8 as freeglut3-dev; Debian 12 and later
# Ubuntus name freeglut 3 libglut-dev.
if ! apt-cache show libglut-dev >/dev/null 2>&1; then
  packages=("${packages[@]/#libglut-dev/freeglut3-dev}")
fi
apt-get install -y -q --no-install-recommends make "${packages[@]}"

cmake -S "$here/exercicio1" -B "$here/exercicio1/build" -DBUILD_TESTING=ON
cmake --build "$here/exercicio1/build" -j "$(nproc)" --target conform

# The rubric and the checker are root's alone: a submission never runs as
# root, and what it must read the checker copies for it.
chmod -R go-rwx "$here"
