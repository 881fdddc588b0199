#!/usr/bin/env bash
# Pictures of the kiosk's extras for the README, on Qt's offscreen platform
# over the demo shop: a scale label (docs/kiosk-bascula.png) and the
# promotions while idle (docs/kiosk-promocion.png). docs/kiosk.png, the
# kiosk with no extra setting, is made by kioskshot alone (see README).
#   bash scripts/kiosk-shots.sh [BUILD_DIR]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
cmake --build "$build" -j2 --target kioskshot demo_shop
shot="$build/tools/kioskshot/kioskshot"
demo="$build/demo"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
# The common Mexican layout: prefix 2, code in digits 2-7, grams in 8-12.
printf '[Bascula]\r\nPrefijos=2\r\nCodigo=2-7\r\nContenido=Peso\r\nValor=8-12\r\nDecimales=3\r\n' >"$tmp/bascula.ini"
# 1.250 kg of Pechuga de pollo at 89.90 a kilogram.
"$shot" --settings "$tmp/bascula.ini" "$demo" "$root/docs/kiosk-bascula.png" 2000101012504
printf '[Promociones]\r\nCarpeta=@DEMO@Promociones/\r\nIntervalo=8\r\n' >"$tmp/promociones.ini"
"$shot" --settings "$tmp/promociones.ini" --idle "$demo" "$root/docs/kiosk-promocion.png"
