#!/usr/bin/env bash
# How one of make conform's pages lays out in a real browser, Chromium
# headless, at a screen's size: prints "SCROLL-WIDTH INNER-WIDTH CAUSES-TOP
# INNER-HEIGHT TABLE-WIDTH" (CAUSES-TOP -1 where the page has no causes;
# TABLE-WIDTH the widest table's, which may scroll in its box). The page is
# read in place, beside its pictures, by a probe page in its folder that
# goes when the script ends.
#
#   tests/page_fits.sh PAGE WIDTH HEIGHT
set -euo pipefail
page=$1 width=$2 height=$3
browser=$(command -v chromium || true)
if [ -z "$browser" ]; then
  echo "page_fits: no Chromium to lay the page out (sudo apt-get install chromium)" >&2
  exit 2
fi
probe=$(mktemp "$(dirname "$page")/.probe-XXXXXX.html")
profile=$(mktemp -d /tmp/exercicio1-browser-XXXXXX)
trap 'rm -rf "$probe" "$profile"' EXIT
# The page in a frame of the screen's size, as a phone lays out a page of
# width=device-width: a desktop Chromium keeps its window 500 wide at least.
cat >"$probe" <<HTML
<!DOCTYPE html><html><body style="margin:0">
<iframe id="page" src="$(basename "$page")" style="border:0;width:${width}px;height:${height}px"></iframe>
<script>
document.getElementById("page").onload = () => {
  const d = document.getElementById("page").contentDocument, w = d.defaultView;
  const causes = d.querySelector("section.causes");
  document.body.setAttribute("data-fit", [d.documentElement.scrollWidth, w.innerWidth,
    causes ? Math.round(causes.getBoundingClientRect().top) : -1, w.innerHeight,
    Math.max(0, ...Array.from(d.querySelectorAll("table"), t => t.scrollWidth))].join(" "));
};
</script></body></html>
HTML
# As root, Chromium runs only without its own sandbox; the page is ours.
dom=$(timeout 60 "$browser" --headless --no-sandbox --disable-gpu --hide-scrollbars --allow-file-access-from-files \
  --user-data-dir="$profile" --window-size=1600,1200 --virtual-time-budget=10000 --dump-dom "file://$probe" \
  2>/dev/null)
fit=$(grep -o 'data-fit="[^"]*"' <<<"$dom" | head -1 | sed 's/^data-fit="//; s/"$//')
if [ -z "$fit" ]; then
  echo "page_fits: Chromium laid out no page from $page" >&2
  exit 2
fi
echo "$fit"
