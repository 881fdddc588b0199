#!/usr/bin/env bash
# Pictures of quorel.exe for the README (docs/windows/*.png), under Wine on
# an X screen of its own (1024x768, tests/support/wine-x.sh), the codes
# typed from X as a scanner would, on a copy of the Linux build's demo shop
# with the settings scripts/kiosk-shots.sh gives kioskshot:
#   kiosk.png             an article with its photo
#   kiosk-notfound.png    the warning for a code with no article
#   kiosk-bascula.png     a scale label (section Bascula)
#   kiosk-promocion.png   the promotions while idle (section Promociones)
#   dialogs/*.png         the library's dialogs, when the build has
#                         qtools-gallery.exe (skipped otherwise)
#
#   bash scripts/windows-shots.sh [WINDOWS_BUILD_DIR [LINUX_BUILD_DIR]]
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$(realpath -m "${1:-$root/build/windows}")
linux_build=${2:-}
if [[ -z "$linux_build" ]]; then
  linux_build=$(sed -n 's/^QUOREL_LINUX_BUILD:PATH=//p' "$build/CMakeCache.txt" 2>/dev/null)
  linux_build=${linux_build:-$root/build}
fi
demo="$linux_build/demo"
out="$root/docs/windows"
quorel_exe="$build/Quorel/Source/quorel.exe"
winshot="$build/tools/winshot/winshot.exe"
gallery="${QTOOLS_GALLERY_EXE:-$build/tools/qtools-gallery/qtools-gallery.exe}"

cmake --build "$build" --parallel 2 --target quorel winshot
[[ -f "$demo/codigos-demo.txt" ]] || {
  echo "windows-shots: no demo shop in $demo (cmake --build $linux_build --target demo_shop)" >&2
  exit 1
}

export WINEPREFIX="${WINEPREFIX:-$build/wineprefix}"
if [[ ! -f "$WINEPREFIX/system.reg" ]]; then
  echo "windows-shots: making the Wine prefix $WINEPREFIX"
  (unset DISPLAY WAYLAND_DISPLAY
   WINEDEBUG=-all WINEARCH=win64 WINEDLLOVERRIDES="mscoree,mshtml=" wineboot -i >/dev/null 2>&1 || true
   wineserver -w)
fi
# shellcheck source=tests/support/wine-x.sh
source "$root/tests/support/wine-x.sh"
# shellcheck source=tests/support/wine-kiosk.sh
source "$root/tests/support/wine-kiosk.sh"
winex_check || exit 1
winex_begin
# Cleaning up ends killed processes, whose status errexit would take as failure.
trap 'set +e; winex_end' EXIT
WINEK_WINSHOT=$winshot
mkdir -p "$out"
winek_shop "$demo"

# wait_texts TEXT: up to 10 s for TEXT among the kiosk's window texts.
wait_texts() {
  local i
  for ((i = 0; i < 50; i++)); do
    [[ "$(winek_texts)" == *"$1"* ]] && return 0
    sleep 0.2
  done
  echo "windows-shots: \"$1\" did not show" >&2
  return 1
}
# code CODE TEXT: typed with Enter, then TEXT awaited on the screen.
code() {
  winex_focus
  winex_type "$1"
  winex_key Return
  wait_texts "$2"
  sleep 0.5  # the photo is drawn after the labels
}

# An article with its photo, then a code with no article and its warning.
winek_start "$quorel_exe"
code 7501045123455 '"text":"'
winek_client_png "$out/kiosk.png"
missing=$(awk -F'\t' '$2 == "inexistente" { print $1; exit }' "$demo/codigos-demo.txt")
winex_focus
winex_type "$missing"
winex_key Return
for ((i = 0; i < 50; i++)); do
  xdotool search --onlyvisible --name '^(WARNING!|¡ATENCIÓN!)$' >/dev/null 2>&1 && break
  sleep 0.2
done
sleep 0.5
winek_client_png "$out/kiosk-notfound.png"
winek_stop

# The common Mexican scale label: 1.250 kg of Pechuga de pollo.
winek_start "$quorel_exe" $'[Bascula]\nPrefijos=2\nCodigo=2-7\nContenido=Peso\nValor=8-12\nDecimales=3\n'
code 2000101012504 "Peso: 1.250 KG"
winek_client_png "$out/kiosk-bascula.png"
winek_stop

# The promotions: they show once the display clears (15 s after a code).
winek_start "$quorel_exe" $'[Promociones]\nCarpeta=@DEMO@Promociones\\\nIntervalo=8\n'
code 7501045123455 '"text":"'
promo=
for ((i = 0; i < 150; i++)); do
  # The picture's pane covers the client area below the heading.
  promo=$(winek_texts | awk '/"depth":1,/ && /"width":1024,/ && /"height":[4-9][0-9][0-9]/')
  [[ -n "$promo" ]] && break
  sleep 0.2
done
[[ -n "$promo" ]] || {
  echo "windows-shots: no promotion after 30 s" >&2
  exit 1
}
sleep 0.5
winek_client_png "$out/kiosk-promocion.png"
winek_stop

# The library's dialogs, each opened alone over the gallery, pictured as the
# screen shows it.
if [[ ! -f "$gallery" ]]; then
  echo "windows-shots: no $gallery: the dialogs' pictures skipped"
else
  mkdir -p "$out/dialogs"
  title='qTools: diálogos de la biblioteca'
  # dialog_window: up to 20 s for a shown window other than the gallery's,
  # standing still for a moment; its X window.
  dialog_window() {
    local i id last= root
    root=$(printf '%d' "$(xwininfo -root | sed -n 's/.*Window id: \(0x[0-9a-fA-F]*\).*/\1/p')")
    for ((i = 0; i < 50; i++)); do
      id=$(xdotool search --onlyvisible --name '' 2>/dev/null | grep -vxF -e "$WINEX_WINDOW" -e "$root" |
        while read -r w; do
          [[ "$(xdotool getwindowname "$w" 2>/dev/null)" == "$title" ]] || echo "$w"
        done | tail -n 1)
      if [[ -n "$id" && "$id" == "$last" ]]; then
        echo "$id"
        return 0
      fi
      last=$id
      sleep 0.4
    done
    return 1
  }
  # picture ID OUT.png: the window's rectangle as the screen shows it.
  picture() {
    local X= Y= WIDTH= HEIGHT= geometry
    geometry=$(xdotool getwindowgeometry --shell "$1" 2>/dev/null | grep -E '^(X|Y|WIDTH|HEIGHT)=') || true
    [[ -n "$geometry" ]] || return 1
    eval "$geometry"
    winex_screenshot "$2.screen.png" &&
      convert "$2.screen.png" -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "$2"
    rm -f "$2.screen.png"
  }
  for name in gallery msgoptionslist msgarray msgedit msgdate qmsgstop qmsgyesno msgoptions waiton msgtooltip msgcopy; do
    if [[ "$name" == gallery ]]; then
      winex_start "$gallery"
    else
      winex_start "$gallery" --open "$name"
    fi
    if ! winex_wait_window "^$title\$" 30; then
      echo "windows-shots: the gallery did not show" >&2
    elif [[ "$name" == gallery ]]; then
      sleep 1
      picture "$WINEX_WINDOW" "$out/dialogs/gallery.png"
    elif id=$(dialog_window); then
      winex_focus "$id" 2>/dev/null
      sleep 0.5
      picture "$id" "$out/dialogs/$name.png" || echo "windows-shots: $name closed before its picture" >&2
    else
      echo "windows-shots: $name did not show" >&2
    fi
    [[ -f "$out/dialogs/$name.png" ]] && echo "windows-shots: $out/dialogs/$name.png"
    kill "$WINEX_PID" 2>/dev/null || true
    wait "$WINEX_PID" 2>/dev/null || true
  done
fi
ls -l "$out"/*.png
