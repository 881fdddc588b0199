# shellcheck shell=bash
# quorel.exe under Wine on a copy of the demo shop, for scripts that have
# sourced wine-x.sh and called winex_begin (sourced, bash):
#
#   source tests/support/wine-kiosk.sh
#   winek_shop DEMO_DIR                 # the shop copied to $WINEX_SCRATCH/Tienda
#   winek_start QUOREL_EXE [SETTINGS]   # the kiosk up, its window focused
#   winek_folder QUOREL_EXE [SETTINGS]  # its folder only: $WINEK_EXE to start
#   winek_texts                         # the kiosk's texts: winshot --texts (WINEK_WINSHOT)
#   winek_client_png OUT.png            # the kiosk's client area as the screen shows it
#   winek_stop                          # the kiosk ended
#
# SETTINGS is text added to the settings file (sections Bascula,
# Promociones...), lines ending in \n; "@DEMO@" stands for the shop's folder
# as Windows names it, with its separator, as kioskshot takes it.

WINEK_SHOP=
WINEK_WINSHOT=${WINEK_WINSHOT:-}
WINEK_PID=
WINEK_EXE=
WINEK_RUNS=0

# The demo shop's data, photos and promotions, copied: the kiosk writes its
# users and logs beside them.
winek_shop() {
  local demo=$1
  WINEK_SHOP="$WINEX_SCRATCH/Tienda"
  rm -rf "$WINEK_SHOP"
  mkdir -p "$WINEK_SHOP/Usuarios" "$WINEK_SHOP/Imagenes" "$WINEK_SHOP/Promociones"
  cp -r "$demo/Datos" "$WINEK_SHOP/Datos" || return 1
  cp -r "$demo/Imagenes/." "$WINEK_SHOP/Imagenes/" 2>/dev/null
  cp -r "$demo/Promociones/." "$WINEK_SHOP/Promociones/" 2>/dev/null
  return 0
}

# A kiosk in a folder of its own: the settings name the shop's folders and
# mark a first start (it writes the session slot "Quorel1" itself), so that
# no dialog asks for the folders.
winek_start() {
  winek_folder "$@" || return 1
  winex_start "$WINEK_EXE"
  # shellcheck disable=SC2153  # WINEX_PID: set by winex_start
  WINEK_PID=$WINEX_PID
  winex_wait_window "^Cotizador$" 60
}

# The kiosk's folder alone, ready to start: $WINEK_EXE.
winek_folder() {
  local exe=$1 extra=${2:-} folder shop
  WINEK_RUNS=$((WINEK_RUNS + 1))
  folder="$WINEX_SCRATCH/kiosk-$WINEK_RUNS"
  mkdir -p "$folder"
  cp "$exe" "$folder/quorel.exe" || return 1
  shop="$(winex_winpath "$WINEK_SHOP")\\"
  extra=${extra//@DEMO@/$shop}
  {
    printf '[DEFAULT]\nINICIO=.T.\n[DIR]\nDatos=%sDatos\\\nUsuarios=%sUsuarios\\\nImagenes=%sImagenes\\\n' \
      "$shop" "$shop" "$shop"
    printf '%s' "$extra"
  } | sed 's/$/\r/' >"$folder/Quorel.Ini"
  WINEK_EXE="$folder/quorel.exe"
}

# The kiosk's windows and their texts, one JSON object a line.
winek_texts() {
  winex_run "$WINEK_WINSHOT" --texts --title Cotizador 2>/dev/null | tr -d '\r'
}

# The kiosk's client area (its frame has no window manager to draw it),
# cropped from the screen and clipped to it.
winek_client_png() {
  local out=$1 line wx wy cx cy cw ch x y
  line=$(winex_run "$WINEK_WINSHOT" --title Cotizador 2>/dev/null | tr -d '\r' | head -n 1)
  read -r wx wy cx cy cw ch < <(sed -n 's/.*"window":{[^}]*"x":\(-\?[0-9]*\),"y":\(-\?[0-9]*\),.*"client":{"x":\(-\?[0-9]*\),"y":\(-\?[0-9]*\),"width":\([0-9]*\),"height":\([0-9]*\)}.*/\1 \2 \3 \4 \5 \6/p' <<<"$line")
  if [[ -z "${ch:-}" ]]; then
    echo "wine-kiosk: no kiosk window to picture" >&2
    return 1
  fi
  x=$((wx + cx)) y=$((wy + cy))
  winex_screenshot "$out.screen.png" || return 1
  convert "$out.screen.png" -crop "${cw}x${ch}+${x}+${y}" +repage "$out" || return 1
  rm -f "$out.screen.png"
}

# Ends the kiosk started last and waits for its window to go.
winek_stop() {
  [[ -n "$WINEK_PID" ]] || return 0
  kill "$WINEK_PID" 2>/dev/null
  wait "$WINEK_PID" 2>/dev/null || true
  local i
  for ((i = 0; i < 100; i++)); do
    xdotool search --onlyvisible --name '^Cotizador$' >/dev/null 2>&1 || break
    sleep 0.1
  done
  WINEK_PID=
}
