#!/usr/bin/env bash
# The same faulty copy checked in English, under CONFORM_LANG=pt_BR as where
# no Portuguese locale is installed, and under LANG=pt_BR.UTF-8: the same
# statuses, points and keys in results.json, and the lines, the checks'
# reasons and the pages in Portuguese, with no English left, numbers with a
# decimal comma.
#
#   tests/languages.sh CONFORM COPY
set -uo pipefail
conform=$1
copy=$2
work=$(mktemp -d /tmp/exercicio1-languages-XXXXXX)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

LC_ALL=C "$conform" "$work/en" --program "$copy" >"$work/en.out" 2>&1
env -u LC_ALL -u LANG -u LANGUAGE CONFORM_LANG=pt_BR "$conform" "$work/pt" --program "$copy" >"$work/pt.out" 2>&1
# And as on a machine set to pt_BR.UTF-8: the locale, built into a folder of
# the test's own (LOCPATH), with no CONFORM_LANG.
mkdir -p "$work/locales"
if ! localedef -i pt_BR -f UTF-8 "$work/locales/pt_BR.UTF-8" 2>"$work/localedef.err"; then
  fail "cannot build the pt_BR.UTF-8 locale: $(cat "$work/localedef.err") (sudo apt-get install locales)"
fi
env -u LC_ALL -u LANGUAGE -u CONFORM_LANG LOCPATH="$work/locales" LANG=pt_BR.UTF-8 \
  "$conform" "$work/locale" --program "$copy" >"$work/locale.out" 2>&1
white_pt="a janela ficou branca: nada chegou à tela"
white_en="the window stayed white: nothing reached the screen"
# The cause first, once; then the lines.
for words in "CAUSA 1 de 1: display nunca chama glFlush, então o quadro nunca chega à tela" "Escreva: glFlush();" \
  "Custa: imagem, geometria, chamadas: 4,5 pontos (9 linhas)" "FALHOU  imagem: $white_pt" "PASSOU  janela (remoto, sem MIT-SHM)" "FALHOU  chamadas: falta glFlush" \
  "NÃO VERIFICADA  carga: requer os pontos no lugar certo (geometria): " "14 passaram, 9 falharam, 1 não verificada" \
  "Nota: 5 de 10 (janela 1/1, imagem 0/2, geometria 0/1,5" "O relatório: " "A sandbox: "; do
  for out in pt locale; do
    grep -qF -- "$words" "$work/$out.out" || fail "'$words' not in the Portuguese lines ($out)"
  done
done
for words in "CAUSE 1 of 1: display never calls glFlush, so its frame never reaches the screen" \
  "It costs: image, geometry, calls: 4.5 points (9 lines)" "FAIL  image: $white_en" "PASS  window (remote, no MIT-SHM)" "FAIL  calls: glFlush is missing" \
  "NOT CHECKED  load: needs the points where they belong (geometry): " "14 passed, 9 failed, 1 not checked" \
  "Score: 5 of 10 (window 1/1, image 0/2, geometry 0/1.5"; do
  grep -qF -- "$words" "$work/en.out" || fail "'$words' not in the English lines"
done
page=$work/pt/$(basename "$copy")/index.html
for words in '<html lang="pt-BR">' '<meta name="viewport"' "O que mudar" "Verificações que não passaram" "<th>comportamento</th><th>pontos</th>" \
  "A janela tal como foi mostrada pela primeira vez" "$white_pt" "(rubrica: padrão)" "um cgroup próprio"; do
  grep -qF -- "$words" "$page" || fail "'$words' not on the Portuguese page"
done
# No English is left in what a person reads: the lines, and the pages but
# for what the checks printed whole (<pre>), GoogleTest's own words among it.
english='\b(the|is|are|not|of|window|needs|passed|failed|checked|score)\b'
for out in pt locale; do
  if grep -nE "$english" "$work/$out.out"; then fail "English in the Portuguese lines ($out)"; fi
done
for shown in "$page" "$work/pt/index.html" "$work/locale/index.html"; do
  if /usr/bin/python3 - "$shown" "$english" <<'PY'
import html, re, sys
page = open(sys.argv[1], encoding="utf-8").read()
for element in ("style", "pre"):
    page = re.sub(r"<%s>.*?</%s>" % (element, element), " ", page, flags=re.S)
text = html.unescape(re.sub(r"<[^>]+>", " ", page))
found = [m.group(0) for m in re.finditer(r".{0,40}%s.{0,40}" % sys.argv[2], text)]
if found:
    print("\n".join(found))
sys.exit(0 if found else 1)
PY
  then fail "English on the Portuguese page $(basename "$(dirname "$shown")")/$(basename "$shown")"; fi
done
# In a real browser, on a laptop's screen and a phone's, in both languages:
# no page is wider than the screen (a table may scroll in its box, its names
# in sight), the class's table fits the laptop, and a submission's causes
# are above the fold.
for lang in en pt; do
  for shown in "$work/$lang/index.html" "$work/$lang/$(basename "$copy")/index.html"; do
    for screen in "1366 768" "390 844"; do
      read -r width height <<<"$screen"
      if ! fit=$(bash "$(dirname "$0")/page_fits.sh" "$shown" "$width" "$height"); then
        fail "no layout of $lang/${shown#"$work/$lang/"}"; continue
      fi
      read -r scroll_width inner_width causes_top inner_height table_width <<<"$fit"
      what="$lang/${shown#"$work/$lang/"} at $width x $height"
      [ "$scroll_width" -le "$inner_width" ] || fail "$what: $scroll_width px wide"
      if [ "$shown" = "$work/$lang/index.html" ] && [ "$width" = 1366 ] && [ "$table_width" -gt 1366 ]; then
        fail "$what: the class's table is $table_width px wide"
      fi
      if [ "$shown" != "$work/$lang/index.html" ] && { [ "$causes_top" -lt 0 ] || [ "$causes_top" -ge "$inner_height" ]; }; then
        fail "$what: the causes are not above the fold (at $causes_top px)"
      fi
      echo "($what: $scroll_width of $inner_width px wide; causes at $causes_top of $inner_height; tables $table_width px)"
    done
  done
done
grep -qF '<html lang="pt-BR">' "$work/pt/index.html" || fail "the Portuguese class page is not pt-BR"
# VPL's comments, which a student reads in Moodle, and nothing else on stdout.
env -u LC_ALL -u LANG -u LANGUAGE CONFORM_LANG=pt_BR "$conform" "$work/vpl" --format vpl --program "$copy" \
  >"$work/vpl.out" 2>/dev/null
for words in "Comment :=>>-exercicio1: 5 de 10 pontos (rubrica: padrão)" "Comment :=>>-geometria: 0 de 1,5 pontos" \
  "Comment :=>>-CAUSA 1 de 1: display nunca chama glFlush" "Comment :=>>FALHOU imagem: $white_pt" "Grade :=>> 5"; do
  grep -qF -- "$words" "$work/vpl.out" || fail "'$words' not in VPL's Portuguese comments"
done
if grep -nE "$english" "$work/vpl.out"; then fail "English in VPL's Portuguese comments"; fi
if grep -nE '(^|[ (>])/[A-Za-z]' "$work/vpl.out"; then fail "a path in VPL's comments"; fi
grep -qF '<html lang="en">' "$work/en/index.html" || fail "the English class page is not en"

# What machines read is the same, but for the times and the folders.
same=$(/usr/bin/python3 - "$work/en/results.json" "$work/pt/results.json" <<'PY'
import json, sys
def neutral(path):
    results = json.load(open(path))
    for s in results["submissions"]:
        s.pop("seconds")
        for cause in s["causes"]:
            cause.pop("what")
        for line in s["behaviours"]:
            line.pop("reason")
            # The checks run side by side: their order is the order they end.
            line["not_passed"] = sorted((c["check"], c["status"]) for c in line["not_passed"])
    return results
print(neutral(sys.argv[1]) == neutral(sys.argv[2]))
PY
)
[ "$same" = True ] || fail "results.json differs between the languages beyond the reasons"
[ "$failures" -eq 0 ] || { echo "--- in Portuguese:"; tail -8 "$work/pt.out"; }
[ "$failures" -eq 0 ]
