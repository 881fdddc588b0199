#!/usr/bin/env bash
# quorel.exe under Wine, on a 1024x768 X screen of its own without a window
# manager, driven by real keys from the X server (xdotool):
# - started with a settings file holding only [DEFAULT] INICIO=.T., it asks
#   for the folders; the data folder is typed and Alt+G saves it;
# - the kiosk's window fills the screen;
# - every code of the demo shop's list (codigos-demo.txt, the table the
#   Linux tests read too), typed then Enter, shows what the Linux
#   quorel-lookup computes for it, read back from the screen with winshot;
# - codes with no article show the warning, which Enter, Escape and Alt+A
#   close in turn, and the codes are in the day's file of codes not found.
# Exit 77 (skipped) without Xvfb, xdotool, a Wine prefix or the Linux build.
#
#   kiosk-wine-test.sh WINE QUOREL_EXE WINSHOT_EXE LINUX_BUILD
set -uo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
export WINEX_WINE=$1
quorel_exe=$2 winshot=$3 linux_build=$4
lookup="$linux_build/tools/quorel-lookup/quorel-lookup"
demo="$linux_build/demo"
if [[ ! -x "$lookup" || ! -f "$demo/codigos-demo.txt" ]]; then
  echo "kiosk-wine-test: no Linux build with its demo shop in $linux_build to compare with: skipped"
  exit 77
fi
# shellcheck source=tests/support/wine-x.sh
source "$here/../support/wine-x.sh"
winex_check || exit 77
winex_begin || exit 1

failed=0
fail() {
  echo "kiosk-wine-test: $*"
  failed=1
}

# The kiosk in a folder of its own, the shop beside it.
kiosk="$WINEX_SCRATCH/kiosk"
shop="$WINEX_SCRATCH/Tienda"
mkdir -p "$kiosk" "$shop/Usuarios" "$shop/Imagenes"
cp "$quorel_exe" "$kiosk/quorel.exe"
cp -r "$demo/Datos" "$shop/Datos"
cp -r "$demo/Imagenes/." "$shop/Imagenes/" 2>/dev/null
printf '[DEFAULT]\r\nINICIO=.T.\r\n' >"$kiosk/Quorel.Ini"

# texts [TITLE]: the visible windows' texts of the window, one a line.
texts() {
  local args=(--texts)
  [[ -n "${1:-}" ]] && args+=(--title "$1")
  winex_run "$winshot" "${args[@]}" 2>/dev/null | tr -d '\r'
}
# The value of a JSON field on a line of winshot's or quorel-lookup's output.
field() {
  sed -n "s/.*\"$1\": *\"\\([^\"]*\\)\".*/\\1/p" | head -n 1
}
# other_window SECONDS: waits for a shown window other than the kiosk's,
# gives it the keyboard (no window manager does) and prints its title.
other_window() {
  local id name
  for _ in $(seq 1 $(($1 * 5))); do
    for id in $(xdotool search --onlyvisible --name '.' 2>/dev/null); do
      name=$(xdotool getwindowname "$id" 2>/dev/null)
      if [[ -n "$name" && "$name" != Cotizador ]]; then
        winex_focus "$id" 2>/dev/null
        echo "$name"
        return 0
      fi
    done
    sleep 0.2
  done
  return 1
}

# ---------------------------------------------------------------- first start
started=$(date +%s%N)
winex_start "$kiosk/quorel.exe"
winex_wait_window "^Directorios$" 60 || {
  fail "the directories dialog did not come up"
  exit 1
}
echo "kiosk-wine-test: the directories dialog in $(( ($(date +%s%N) - started) / 1000000 )) ms"
# The data folder's search button (a real click) opens the folder browser
# with the dialog's caption and prompt; Escape leaves it and changes nothing.
dirs=$(texts Directorios)
window_at=$(head -n 1 <<<"$dirs" | sed -n 's/.*"window":{[^}]*"x":\(-\?[0-9]*\),"y":\(-\?[0-9]*\),.*/\1 \2/p')
button=$(grep -m 1 '"class":"Button","id":[0-9]*,"text":"…"' <<<"$dirs" |
  sed -n 's/.*"x":\([0-9]*\),"y":\([0-9]*\),"width":\([0-9]*\),"height":\([0-9]*\).*/\1 \2 \3 \4/p')
if [[ -n "$button" && -n "$window_at" ]]; then
  read -r bx by bw bh <<<"$button"
  read -r wx0 wy0 <<<"$window_at"
  xdotool mousemove $((wx0 + bx + bw / 2)) $((wy0 + by + bh / 2)) click 1
  if browser=$(timeout 10 xdotool search --sync --onlyvisible --name '^Carpeta$' 2>/dev/null | head -n 1) && [[ -n "$browser" ]]; then
    winex_focus "$browser"
    [[ "$(texts Carpeta)" == *"Seleccione la carpeta:"* ]] || fail "the folder browser does not show its prompt"
    winex_key Escape
    sleep 0.5
    xdotool search --onlyvisible --name '^Carpeta$' >/dev/null 2>&1 && fail "Escape did not close the folder browser"
  else
    fail "the search button did not open the folder browser"
  fi
  winex_focus "$(xdotool search --onlyvisible --name '^Directorios$' | head -n 1)"
else
  fail "no search button beside the data folder: $dirs"
fi
winex_type "$(winex_winpath "$shop/Datos")"
winex_key alt+g
winex_wait_window "^Cotizador$" 60 || {
  fail "the kiosk's window did not come up after Alt+G"
  exit 1
}
sleep 1
ini=$(tr -d '\r' <"$kiosk/Quorel.Ini")
# The folder as typed, and no "g" from Alt+G in it.
grep -qxF "Datos=$(winex_winpath "$shop/Datos")\\" <<<"$ini" || fail "Alt+G did not save the data folder as typed: $ini"

# The window fills the screen: maximised, its frame beyond the edges.
geometry=$(texts Cotizador | head -n 1)
read -r wx wy ww wh < <(sed -n 's/.*"window":{[^}]*"x":\(-\?[0-9]*\),"y":\(-\?[0-9]*\),"width":\([0-9]*\),"height":\([0-9]*\)}.*/\1 \2 \3 \4/p' <<<"$geometry")
if [[ -z "${wx:-}" ]] || ((wx > 0 || wy > 0 || wx + ww < 1024 || wy + wh < 768)); then
  fail "the kiosk's window does not fill the 1024x768 screen: $geometry"
fi

# ---------------------------------------------------------------- the codes
shown=0
while IFS=$'\t' read -r code what _; do
  [[ -z "$code" || "$code" == \#* ]] && continue
  [[ "$what" == etiqueta ]] && continue  # scale labels need the scale's settings
  expected=$("$lookup" "$demo/Datos" "$code")
  [[ "$expected" == *'"found": true'* ]] || continue
  descrip=$(field descrip <<<"$expected")
  price=$(field precio <<<"$expected" | tr -d ' ')
  winex_focus
  winex_type "$code"
  winex_key Return
  screen=""
  for _ in $(seq 1 20); do
    screen=$(texts Cotizador)
    [[ "$screen" == *"$descrip"* ]] && break
    sleep 0.2
  done
  if [[ "$screen" != *"\"text\":\"$descrip\""* ]]; then
    fail "$code ($what): no \"$descrip\" on screen"
  elif [[ "$screen" != *"$price"* ]]; then
    fail "$code ($what): the price $price is not on screen"
  else
    shown=$((shown + 1))
  fi
done <"$demo/codigos-demo.txt"
echo "kiosk-wine-test: $shown codes found and shown as on Linux"
((shown > 40)) || fail "only $shown codes were checked"

# Codes with no article: the warning, its text read back, closed by Enter,
# Escape and Alt+A in turn, the kiosk taking codes again after each.
keys=(Return Escape alt+a)
n=0
while IFS=$'\t' read -r code what _; do
  [[ -z "$code" || "$code" == \#* || "$what" == etiqueta ]] && continue
  expected=$("$lookup" "$demo/Datos" "$code")
  [[ "$expected" == *'"found": false'* ]] || continue
  for key in "${keys[@]}"; do
    winex_focus
    winex_type "$code"
    winex_key Return
    if ! title=$(other_window 10); then
      fail "$code ($what): no warning"
      continue
    fi
    [[ "$title" == "WARNING!" || "$title" == "¡ATENCIÓN!" ]] || fail "$code ($what): not the warning: \"$title\""
    message=$(texts "$title")
    [[ "$message" == *"ingresado no existe"* ]] || fail "$code ($what): not the not-found message: $message"
    winex_key "$key"
    sleep 0.3
    if still=$(other_window 2); then
      fail "$code ($what): \"$still\" stayed open after $key"
    else
      n=$((n + 1))
    fi
  done
  grep -rqs -- "$code" "$shop/Usuarios/Bitacoras" || fail "$code is not in the file of codes not found"
done <"$demo/codigos-demo.txt"
echo "kiosk-wine-test: $n warnings shown and closed from the keyboard"
((n >= 3)) || fail "only $n warnings were checked"

winex_screenshot "$WINEX_SCRATCH/last.png" 2>/dev/null
exit "$failed"
