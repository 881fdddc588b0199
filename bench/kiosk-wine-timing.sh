#!/usr/bin/env bash
# The kiosk under Wine beside the Linux kiosk, measured from outside as a
# customer sees it, on the same X screen of its own (Xvfb 1024x768, no window
# manager, tests/support/wine-x.sh), on a copy of the demo shop, first start
# each run (a new folder, settings naming the shop's folders):
#   start   from starting the program to its window mapped on X (polled
#           with xdotool search every 10 ms or so);
#   enter   from the Enter key (xdotool, after the code's digits) to the
#           description's area of the screen changing (polled with
#           ImageMagick's import, about 40 ms a look), the same for both;
#   texts   (Wine only) from Enter to winshot --texts reading the
#           description back (one winshot run a look: its own cost is
#           printed as "winshot").
# Then the size of quorel.exe and of the Linux quorel, stripped copies.
# A measurement, not a test: nothing here fails on a figure.
#
#   bash bench/kiosk-wine-timing.sh [WINDOWS_BUILD [LINUX_BUILD]]    (BENCH_RUNS=5)
set -uo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$(realpath -m "${1:-$root/build/windows}")
linux_build=${2:-}
if [[ -z "$linux_build" ]]; then
  linux_build=$(sed -n 's/^QUOREL_LINUX_BUILD:PATH=//p' "$build/CMakeCache.txt" 2>/dev/null)
  linux_build=${linux_build:-$root/build}
fi
runs=${BENCH_RUNS:-5}
quorel_exe="$build/Quorel/Source/quorel.exe"
winshot="$build/tools/winshot/winshot.exe"
quorel_linux="$linux_build/Quorel/Source/quorel"
demo="$linux_build/demo"
for file in "$quorel_exe" "$winshot" "$quorel_linux" "$demo/codigos-demo.txt"; do
  [[ -f "$file" ]] || { echo "kiosk-wine-timing: $file is missing" >&2; exit 1; }
done
export WINEPREFIX="${WINEPREFIX:-$build/wineprefix}"
# shellcheck source=tests/support/wine-x.sh
source "$root/tests/support/wine-x.sh"
# shellcheck source=tests/support/wine-kiosk.sh
source "$root/tests/support/wine-kiosk.sh"
winex_check || exit 1
winex_begin >/dev/null || exit 1
WINEK_WINSHOT=$winshot
winek_shop "$demo" || exit 1

now_ms() { echo $(($(date +%s%N) / 1000000)); }
# Waits for the kiosk's window mapped; prints the time since $1 (ms).
mapped_since() {
  local t0=$1 i
  for ((i = 0; i < 6000; i++)); do
    xdotool search --onlyvisible --name '^Cotizador$' >/dev/null 2>&1 && break
    sleep 0.005
  done
  echo $(($(now_ms) - t0))
}
region() { import -display "$DISPLAY" -window root -crop 640x120+360+110 rgb:- 2>/dev/null | md5sum; }
# enter_to_pixels CODE: the digits typed, then Enter; the ms until the
# description's area changes.
enter_to_pixels() {
  local before t0 i
  winex_focus "$(xdotool search --onlyvisible --name '^Cotizador$' | head -n 1)"
  winex_type "$1"
  sleep 0.3
  before=$(region)
  t0=$(now_ms)
  xdotool key Return
  for ((i = 0; i < 250; i++)); do
    [[ "$(region)" != "$before" ]] && break
  done
  echo $(($(now_ms) - t0))
}
# enter_to_texts CODE DESCRIPTION: the same, until winshot reads it.
enter_to_texts() {
  local t0 i
  winex_focus "$(xdotool search --onlyvisible --name '^Cotizador$' | head -n 1)"
  winex_type "$1"
  sleep 0.3
  t0=$(now_ms)
  xdotool key Return
  for ((i = 0; i < 100; i++)); do
    [[ "$(winek_texts)" == *"\"text\":\"$2\""* ]] && break
  done
  echo $(($(now_ms) - t0))
}
# stats NAME VALUES...: median, min and max.
stats() {
  local name=$1
  shift
  printf '%s\n' "$@" | sort -n | awk -v name="$name" '{ v[NR] = $1 }
    END { m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
          printf "  %-22s median %6.0f ms   min %6d   max %6d   (%d runs)\n", name, m, v[1], v[NR], NR }'
}
codes=(7501045123455 7501055300075)
descrips=("Café tostado y molido 400 g" "Leche entera 1 L")

# ---------------------------------------------------------------- Wine
w_start=() w_enter=() w_texts=() w_shot=()
for ((r = 0; r < runs; r++)); do
  winek_folder "$quorel_exe"
  t0=$(now_ms)
  winex_start "$WINEK_EXE"
  WINEK_PID=$WINEX_PID
  w_start+=("$(mapped_since "$t0")")
  sleep 1
  for k in 0 1; do w_enter+=("$(enter_to_pixels "${codes[$k]}")"); done
  for k in 0 1; do w_texts+=("$(enter_to_texts "${codes[$k]}" "${descrips[$k]}")"); done
  t0=$(now_ms)
  winek_texts >/dev/null
  w_shot+=($(($(now_ms) - t0)))
  winek_stop
done

# ---------------------------------------------------------------- Linux
l_start=() l_enter=()
for ((r = 0; r < runs; r++)); do
  folder="$WINEX_SCRATCH/linux-$r"
  mkdir -p "$folder"
  cp "$quorel_linux" "$folder/quorel"
  printf '[DEFAULT]\r\nINICIO=.T.\r\n[DIR]\r\nDatos=%s/Datos/\r\nUsuarios=%s/Usuarios/\r\nImagenes=%s/Imagenes/\r\n' \
    "$WINEK_SHOP" "$WINEK_SHOP" "$WINEK_SHOP" >"$folder/Quorel.Ini"
  t0=$(now_ms)
  QT_QPA_PLATFORM=xcb "$folder/quorel" >"$folder/log" 2>&1 </dev/null &
  pid=$!
  l_start+=("$(mapped_since "$t0")")
  sleep 1
  for k in 0 1; do l_enter+=("$(enter_to_pixels "${codes[$k]}")"); done
  kill "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
done

strip_w=$(mktemp) strip_l=$(mktemp)
x86_64-w64-mingw32-strip -o "$strip_w" "$quorel_exe"
strip -o "$strip_l" "$quorel_linux"
size() { stat -c %s "$1" | awk '{ printf "%.2f MB (%d bytes)", $1 / 1048576, $1 }'; }

echo "kiosk under Wine ($(wine --version 2>/dev/null)) and on Linux (Qt xcb), Xvfb 1024x768, demo shop"
echo "Wine, quorel.exe:"
stats "start to window mapped" "${w_start[@]}"
stats "Enter to pixels" "${w_enter[@]}"
stats "Enter to winshot texts" "${w_texts[@]}"
stats "one winshot --texts" "${w_shot[@]}"
echo "Linux, quorel:"
stats "start to window mapped" "${l_start[@]}"
stats "Enter to pixels" "${l_enter[@]}"
echo "size on disk, stripped:"
echo "  quorel.exe    $(size "$strip_w")   (as built $(size "$quorel_exe"))"
echo "  quorel Linux  $(size "$strip_l")   (as built $(size "$quorel_linux"))"
echo "  (the Linux kiosk loads Qt's shared libraries beside it; quorel.exe's"
echo "   runtime is linked in: $(x86_64-w64-mingw32-objdump -p "$quorel_exe" | awk '/DLL Name/ { print $3 }' | tr '\n' ' '))"
rm -f "$strip_w" "$strip_l"
