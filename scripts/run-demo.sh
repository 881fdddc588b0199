#!/usr/bin/env bash
# Start the kiosk on the bundled demo shop (build/demo, made by the build).
# The first run writes Quorel.Ini beside the executable; later runs keep it.
set -euo pipefail
build=$(cd "${1:?usage: run-demo.sh BUILD_DIR}" && pwd)
kiosk="$build/Quorel/Source/quorel"
demo="$build/demo"
if [[ ! -x "$kiosk" ]]; then
  echo "quorel: the kiosk is not built ($kiosk is missing)." >&2
  exit 1
fi
if [[ ! -f "$demo/Datos/Articulo.dbf" ]]; then
  echo "quorel: the demo shop is missing; build the target demo_shop first." >&2
  exit 1
fi

ini="$(dirname "$kiosk")/Quorel.Ini"
if [[ ! -f "$ini" ]]; then
  mkdir -p "$demo/Usuarios" "$demo/Drivers"
  # The settings file holds Windows-1252, the folder's name is UTF-8.
  if ! printf '[DIR]\r\nDatos=%s/Datos/\r\nDrivers=%s/Drivers/\r\nUsuarios=%s/Usuarios/\r\nImagenes=%s/Imagenes/\r\n\r\n[DEFAULT]\r\nINICIO=.T.\r\n' \
      "$demo" "$demo" "$demo" "$demo" | iconv -f UTF-8 -t WINDOWS-1252 > "$ini"; then
    rm -f "$ini"
    echo "quorel: the name of $demo cannot be written in Windows-1252; build in another folder." >&2
    exit 1
  fi
  echo "quorel: wrote $ini for the demo shop in $demo"
fi

if [[ -f "$demo/codigos-demo.txt" ]]; then
  echo "quorel: codes to type (then Enter):"
  grep -v '^#' "$demo/codigos-demo.txt" | head -8 | cut -f1,3 | sed 's/^/    /'
  echo "    (all of them in $demo/codigos-demo.txt)"
fi

if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" ]]; then
  if command -v xvfb-run >/dev/null 2>&1; then
    echo "quorel: no display here: the kiosk runs on a virtual screen (Xvfb, 1280x800) and is not visible."
    echo "quorel: stop it with Ctrl+C."
    exec xvfb-run -a -s "-screen 0 1280x800x24" "$kiosk"
  fi
  echo "quorel: no display and no xvfb-run; starting on Qt's offscreen platform (not visible). Ctrl+C stops it."
  QT_QPA_PLATFORM=offscreen exec "$kiosk"
fi
exec "$kiosk"
