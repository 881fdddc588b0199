#!/usr/bin/env bash
# qtools-gallery on the Qt kit, on an X screen of its own (Xvfb, no window
# manager), every case of gallery-cases.tsv driven by real X keys.
# Exit 77 (skipped) without Xvfb or xdotool.
#
#   gallery-x-test.sh QTOOLS_GALLERY
set -uo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
gallery=$1
for tool in Xvfb xdotool; do
  command -v "$tool" >/dev/null 2>&1 || { echo "gallery-x-test: no $tool: skipped"; exit 77; }
done
scratch=$(mktemp -d "${TMPDIR:-/tmp}/gallery-x.XXXXXX")
xvfb=
cleanup() {
  [[ -n "${GALLERY_PID:-}" ]] && kill "$GALLERY_PID" 2>/dev/null
  [[ -n "$xvfb" ]] && { kill "$xvfb" 2>/dev/null; wait "$xvfb" 2>/dev/null; }
  rm -rf "$scratch"
}
trap cleanup EXIT
trap 'exit 130' INT TERM
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$scratch/display" >/dev/null 2>&1 &
xvfb=$!
for _ in $(seq 1 200); do
  [[ -s "$scratch/display" ]] && break
  sleep 0.05
done
[[ -s "$scratch/display" ]] || { echo "gallery-x-test: Xvfb did not start"; exit 1; }
export DISPLAY=":$(head -n 1 "$scratch/display")" QT_QPA_PLATFORM=xcb LANG=C.UTF-8 LC_ALL=C.UTF-8
unset WAYLAND_DISPLAY
# shellcheck source=tests/support/gallery-cases.sh
source "$here/../../support/gallery-cases.sh"
gallery_start() {
  "$gallery" "$@" >>"$scratch/gallery.log" 2>&1 </dev/null &
  GALLERY_PID=$!
}
gallery_path() { echo "$1"; }
gallery_cases "$here/gallery-cases.tsv" qt "$scratch"
status=$?
((status == 0)) || { echo "--- the gallery's output:"; tail -n 20 "$scratch/gallery.log"; }
exit "$status"
