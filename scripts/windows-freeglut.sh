#!/usr/bin/env bash
# Builds freeglut for 64-bit Windows, static, with MinGW-w64, from Debian's
# own source package of the freeglut that this system has, and installs it
# into OUT/prefix. apt fetches the source with a source list, lists and cache
# of its own under OUT/apt, so the system's apt configuration is left as it is.
#
#   scripts/windows-freeglut.sh OUT
set -euo pipefail
cd "$(dirname "$0")/.."
out=$(realpath -m "$1")
prefix=$out/prefix
if [ -f "$prefix/include/GL/glut.h" ]; then exit 0; fi

apt_dir=$out/apt
mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial" "$apt_dir/sources.list.d" "$out/source"
version=$(dpkg-query -W -f='${source:Version}' libglut-dev)
# The archives that this system's libglut-dev comes from, as deb-src
# entries: "500 URI SUITE/COMPONENT ARCH Packages" in apt-cache's words.
apt-cache policy libglut-dev |
  awk '$2 ~ /^[a-z]+:\/\// && $3 ~ /\// { split($3, s, "/"); print "deb-src", $2, s[1], s[2] }' |
  sort -u >"$apt_dir/sources.list"
if [ ! -s "$apt_dir/sources.list" ]; then
  echo "windows-freeglut: apt knows no archive for libglut-dev, so its source cannot be fetched" >&2
  exit 1
fi
apt_options=(-o "Dir::Etc::SourceList=$apt_dir/sources.list" -o "Dir::Etc::SourceParts=$apt_dir/sources.list.d"
  -o "Dir::State::Lists=$apt_dir/lists" -o "Dir::Cache=$apt_dir/cache" -o Debug::NoLocking=true)
apt-get "${apt_options[@]}" -q update
rm -rf "$out/source"/freeglut-*
(cd "$out/source" && apt-get "${apt_options[@]}" -q source "freeglut=$version")
source_dir=$(find "$out/source" -mindepth 1 -maxdepth 1 -type d -name 'freeglut-*' | head -n 1)

# REPLACE_GLUT installs GL/glut.h and names the library glut, as GLUT's
# users expect.
cmake -S "$source_dir" -B "$out/build" --toolchain "$PWD/cmake/mingw-w64-x86_64.cmake" \
  -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
  -DFREEGLUT_BUILD_SHARED_LIBS=OFF -DFREEGLUT_BUILD_STATIC_LIBS=ON -DFREEGLUT_REPLACE_GLUT=ON \
  -DFREEGLUT_BUILD_DEMOS=OFF >"$out/configure.log"
cmake --build "$out/build" -j "${JOBS:-2}" >"$out/build.log" 2>&1
cmake --install "$out/build" >/dev/null
echo "freeglut $version for Windows: $prefix"
