#!/usr/bin/env bash
# qtools-gallery.exe (the Win32 window kit) under Wine, on an X screen of
# its own without a window manager: every case of gallery-cases.tsv
# (tests/qTools/gui/, the Qt kit's test reads it too) driven by real X keys
# and clicks, the browse's headings and lines found with winshot.
# Exit 77 (skipped) without Xvfb, xdotool or a Wine prefix.
#
#   gallery-wine-test.sh WINE QTOOLS_GALLERY_EXE WINSHOT_EXE
set -uo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
export WINEX_WINE=$1
gallery=$2 winshot=$3
# The kit's captions and formats of the C locale, as on Linux.
export LANG=C.UTF-8 LC_ALL=C.UTF-8
# shellcheck source=tests/support/wine-x.sh
source "$here/../support/wine-x.sh"
winex_check || exit 77
winex_begin || exit 1
# shellcheck source=tests/support/gallery-cases.sh
source "$here/../support/gallery-cases.sh"

gallery_start() {
  winex_start "$gallery" "$@"
  GALLERY_PID=$WINEX_PID
}
gallery_path() { winex_winpath "$1"; }

# The place on the screen of the browse's header in the dialog (X window
# $1): "X Y WIDTH HEIGHT", from winshot.
header_of() {
  local title lines wx wy
  title=$(xdotool getwindowname "$1")
  lines=$(winex_run "$winshot" --texts --title "$title" 2>/dev/null | tr -d '\r')
  read -r wx wy < <(sed -n '1s/.*"window":{[^}]*"x":\(-\?[0-9]*\),"y":\(-\?[0-9]*\).*/\1 \2/p' <<<"$lines")
  sed -n 's/.*"class":"SysHeader32".*"x":\([0-9]*\),"y":\([0-9]*\),"width":\([0-9]*\),"height":\([0-9]*\)}.*/\1 \2 \3 \4/p' \
    <<<"$lines" | head -n 1 | while read -r x y w h; do echo "$((wx + x)) $((wy + y)) $w $h"; done
}
# A click on the first heading (the only one the table asks for: the
# others' places depend on the columns' widths).
gallery_heading() {
  local x y w h
  read -r x y w h < <(header_of "$1")
  [[ -n "${h:-}" && "$2" == 1 ]] || { gallery_fail "no heading $2 in the dialog"; return 1; }
  xdotool mousemove --sync "$((x + 20))" "$((y + h / 2))" click 1
}
# A double click on line N: the lines are 20 pixels high under the header.
gallery_dclick() {
  local x y w h
  read -r x y w h < <(header_of "$1")
  [[ -n "${h:-}" ]] || { gallery_fail "no browse in the dialog"; return 1; }
  xdotool mousemove --sync "$((x + 20))" "$((y + h + ($2 - 1) * 20 + 10))" click --repeat 2 --delay 80 1
}

gallery_cases "$here/../qTools/gui/gallery-cases.tsv" win32 "$WINEX_SCRATCH"
