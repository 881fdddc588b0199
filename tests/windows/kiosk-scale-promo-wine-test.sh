#!/usr/bin/env bash
# quorel.exe under Wine with the scale's and the promotions' settings, on an
# X screen of its own, driven by real keys from the X server (xdotool):
# - scale labels: each case of the table below (settings, code), typed then
#   Enter, shows the description, the price and the weight or amount that
#   the Linux quorel-lookup computes with the same settings, read back with
#   winshot; a label that the Linux lookup does not find brings the warning;
# - promotions: the idle kiosk covers its labels with a promotion's picture
#   once the display has cleared, the picture changes after the interval,
#   and a code typed over it shows its article.
# Exit 77 (skipped) without Xvfb, xdotool, a Wine prefix or the Linux build.
#
#   kiosk-scale-promo-wine-test.sh WINE QUOREL_EXE WINSHOT_EXE LINUX_BUILD
set -uo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
export WINEX_WINE=$1
quorel_exe=$2 winshot=$3 linux_build=$4
lookup="$linux_build/tools/quorel-lookup/quorel-lookup"
demo="$linux_build/demo"
if [[ ! -x "$lookup" || ! -f "$demo/codigos-demo.txt" || ! -d "$demo/Promociones" ]]; then
  echo "kiosk-scale-promo-wine-test: no Linux build with its demo shop in $linux_build to compare with: skipped"
  exit 77
fi
# shellcheck source=tests/support/wine-x.sh
source "$here/../support/wine-x.sh"
# shellcheck source=tests/support/wine-kiosk.sh
source "$here/../support/wine-kiosk.sh"
winex_check || exit 77
winex_begin || exit 1
WINEK_WINSHOT=$winshot
winek_shop "$demo" || exit 1

failed=0
fail() {
  echo "kiosk-scale-promo-wine-test: $*"
  failed=1
}
field() {
  sed -n "s/.*\"$1\": *\"\\([^\"]*\\)\".*/\\1/p" | head -n 1
}

# ---------------------------------------------------------------- scale labels
# The layouts: weight in grams (the README's), and amount to pay in cents.
declare -A layouts=(
  [peso]=$'[Bascula]\nPrefijos=2\nCodigo=2-7\nContenido=Peso\nValor=8-12\nDecimales=3\n'
  [importe]=$'[Bascula]\nPrefijos=2\nCodigo=2-7\nContenido=Importe\nValor=8-12\nDecimales=2\n'
)
# The cases: layout, code. The demo's labels under both layouts, and each
# with its check digit wrong (the Linux lookup finds nothing: the warning).
labels=$(awk -F'\t' '$2 == "etiqueta" { print $1 }' "$demo/codigos-demo.txt")
[[ -n "$labels" ]] || fail "codigos-demo.txt lists no scale label"
cases=()
for layout in peso importe; do
  for code in $labels; do cases+=("$layout $code"); done
done
first=${labels%%$'\n'*}
cases+=("peso ${first:0:12}$(((${first:12:1} + 1) % 10))")

settings="$WINEX_SCRATCH/settings.ini"
checked=0
for layout in peso importe; do
  printf '%s' "${layouts[$layout]}" | sed 's/$/\r/' >"$settings"
  winek_start "$quorel_exe" "${layouts[$layout]}" || {
    fail "$layout: the kiosk's window did not come up"
    continue
  }
  for entry in "${cases[@]}"; do
    [[ "${entry%% *}" == "$layout" ]] || continue
    code=${entry#* }
    expected=$("$lookup" --settings "$settings" "$demo/Datos" "$code")
    winex_focus
    winex_type "$code"
    winex_key Return
    if [[ "$expected" != *'"found": true'* ]]; then
      # A modal warning answers no messages from other processes: its
      # window's title is read from X.
      title=
      for _ in $(seq 1 50); do
        title=$(xdotool search --onlyvisible --name '^(WARNING!|¡ATENCIÓN!)$' getwindowname 2>/dev/null | head -n 1)
        [[ -n "$title" ]] && break
        sleep 0.2
      done
      [[ -n "$title" ]] || fail "$layout $code: not found on Linux, but no warning"
      checked=$((checked + 1))
      continue  # the last case of its layout
    fi
    descrip=$(field descrip <<<"$expected")
    price=$(field precio <<<"$expected" | tr -d ' ')
    medida=$(field medida <<<"$expected")
    [[ -n "$medida" ]] || fail "$layout $code: the Linux lookup reads no weight or amount: $expected"
    screen=
    for _ in $(seq 1 25); do
      screen=$(winek_texts)
      [[ "$screen" == *"\"text\":\"$medida\""* ]] && break
      sleep 0.2
    done
    [[ "$screen" == *"\"text\":\"$descrip\""* ]] || fail "$layout $code: no \"$descrip\" on screen"
    grep -q "\"text\":\" *$price\"" <<<"$screen" || fail "$layout $code: the price $price is not on screen"
    [[ "$screen" == *"\"text\":\"$medida\""* ]] || fail "$layout $code: no \"$medida\" on screen"
    checked=$((checked + 1))
  done
  winek_stop
done
echo "kiosk-scale-promo-wine-test: $checked scale cases as on Linux"
((checked == ${#cases[@]})) || fail "$checked of ${#cases[@]} scale cases checked"

# ---------------------------------------------------------------- promotions
# promotion: the visible pane that covers the client area below the
# heading (the promotion's picture), its line of winshot's output.
promotion() {
  winek_texts | awk '/"depth":1,/ && /"width":1024,/ && /"height":[4-9][0-9][0-9]/'
}
# The promotion's area as the screen shows it, its pixels' signature.
promotion_signature() {
  winek_client_png "$WINEX_SCRATCH/promo.png" &&
    convert "$WINEX_SCRATCH/promo.png" -crop 1024x500+0+150 +repage "$WINEX_SCRATCH/promo-area.png" &&
    identify -format '%#' "$WINEX_SCRATCH/promo-area.png"
}
winek_start "$quorel_exe" $'[Promociones]\nCarpeta=@DEMO@Promociones\\\nIntervalo=3\n' || {
  fail "promotions: the kiosk's window did not come up"
  exit 1
}
article=$(awk -F'\t' '$2 == "articulo" { print $1 "\t" $3; exit }' "$demo/codigos-demo.txt")
code=${article%%$'\t'*} descrip=${article#*$'\t'}
winex_focus
winex_type "$code"
winex_key Return
screen=
for _ in $(seq 1 25); do
  screen=$(winek_texts)
  [[ "$screen" == *"\"text\":\"$descrip\""* ]] && break
  sleep 0.2
done
[[ "$screen" == *"\"text\":\"$descrip\""* ]] || fail "promotions: $code did not show \"$descrip\""
[[ -z "$(promotion)" ]] || fail "promotions: a promotion over the article just shown"
# The display clears 15 s after the code; the promotion shows then.
shown=
for _ in $(seq 1 150); do
  shown=$(promotion)
  [[ -n "$shown" ]] && break
  sleep 0.2
done
if [[ -z "$shown" ]]; then
  fail "promotions: no promotion 30 s after the code"
else
  screen=$(winek_texts)
  [[ "$screen" != *"\"text\":\"$descrip\""* ]] || fail "promotions: the description stays under the promotion"
  # The demo has two pictures: the next one after the interval.
  before=$(promotion_signature)
  after=$before
  for _ in $(seq 1 40); do
    sleep 0.25
    after=$(promotion_signature)
    [[ "$after" != "$before" ]] && break
  done
  [[ -n "$before" && "$after" != "$before" ]] || fail "promotions: the picture did not change after the interval"
  # A code typed over the promotion: its first key ends it and counts.
  winex_focus
  winex_type "$code"
  winex_key Return
  for _ in $(seq 1 25); do
    screen=$(winek_texts)
    [[ "$screen" == *"\"text\":\"$descrip\""* ]] && break
    sleep 0.2
  done
  [[ "$screen" == *"\"text\":\"$descrip\""* ]] || fail "promotions: $code typed over the promotion did not show \"$descrip\""
  [[ -z "$(promotion)" ]] || fail "promotions: the promotion stays after a code"
fi
winek_stop
exit "$failed"
