#!/usr/bin/env bash
# Regenerates the catalogue's template from the sources that POTFILES
# names, and merges it into each language's catalogue, whose new messages
# then wait for a translator (make test fails until they have one).
#
#   tools/conform/po/update.sh [TEMPLATE]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../../.." && pwd)
template=${1:-$here/exercicio1-conform.pot}
(cd "$root" && xgettext --from-code=UTF-8 --language=C++ --keyword=_ --keyword=N_ --keyword=ngettext:1,2 \
  --add-comments=TRANSLATORS --no-location --omit-header --sort-output -f "$here/POTFILES" -o "$template")
if [ $# -eq 0 ]; then
  for po in "$here"/*.po; do msgmerge --quiet --update --backup=none --no-location "$po" "$template"; done
fi
