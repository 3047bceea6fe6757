#!/usr/bin/env bash
# Regenerates the catalogue's template from every source of the checker
# (make conform, its checks and the harness under them), and merges it into
# each language's catalogue, whose new messages then wait for a translator
# (make test fails until they have one).
#
#   tools/conform/po/update.sh [TEMPLATE]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../../.." && pwd)
template=${1:-$here/exercicio1-conform.pot}
cd "$root"
find tools/conform checks contract harness -maxdepth 2 \( -name '*.cpp' -o -name '*.hpp' \) -not -path 'checks/preload/*' |
  LC_ALL=C sort |
  xgettext --from-code=UTF-8 --language=C++ --keyword=_ --keyword=N_ --keyword=ngettext:1,2 --keyword=NEEDS:2 \
    --keyword=pgettext:1c,2 --keyword=npgettext:1c,2,3 --keyword=NC_:1c,2 --keyword=NNC_:1c,2,3 \
    --add-comments=TRANSLATORS --no-location --omit-header --sort-output -f - -o "$template"
if [ $# -eq 0 ]; then
  for po in "$here"/*.po; do msgmerge --quiet --update --backup=none --no-location "$po" "$template"; done
fi
