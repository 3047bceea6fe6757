#!/usr/bin/env bash
# Makes sure the Debian packages named as arguments are installed. As root it
# installs what is missing; anyone else gets the one apt line that does it.
set -euo pipefail

# Elsewhere than on Debian and its kin the names differ: say what is needed
# in words, and let CMake report what it cannot find.
if ! command -v dpkg-query >/dev/null; then
  cat >&2 <<'EOF'
No dpkg-query here, so this is not Debian or a system like it, and the
packages cannot be checked by name. What is needed:
  - to build and run: a C++ compiler, CMake, freeglut, GLU and Mesa's GL;
  - to run without a display and to test, also: Xvfb, libpng and GoogleTest,
    with the X11, Xcomposite and XTest headers, apitrace, valgrind, openbox,
    weston with Xwayland, and hardening-check.
docs/platforms.md names the packages for Fedora (dnf) and Arch (pacman). Going on:
CMake reports anything it cannot find.
EOF
  exit 0
fi

missing=()
for package in "$@"; do
  if ! dpkg-query -W -f='${Status}\n' "$package" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$package")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ] || ! command -v apt-get >/dev/null; then
  echo "Missing Debian packages. Install them with:" >&2
  echo "  sudo apt-get install ${missing[*]}" >&2
  exit 1
fi

echo "Installing missing Debian packages: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
install() { apt-get install -y -q --no-install-recommends "${missing[@]}"; }
# A machine that never fetched the package lists, or whose lists are stale,
# needs an update before the install can succeed.
if ! compgen -G '/var/lib/apt/lists/*_Packages*' >/dev/null; then
  apt-get update -q
fi
install || { apt-get update -q && install; }
