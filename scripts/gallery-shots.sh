#!/usr/bin/env bash
# Pictures of the library's dialogs for the README (docs/dialogs/*.png):
# qtools-gallery --shots on a virtual screen (Xvfb, 1280x800, no window
# manager), or on Qt's offscreen platform when Xvfb is missing.
#   bash scripts/gallery-shots.sh [BUILD_DIR]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
cmake --build "$build" -j2 --target qtools-gallery
gallery="$build/tools/qtools-gallery/qtools-gallery"
out="$root/docs/dialogs"
# The kit's own texts in Spanish, as at a shop's counter.
export LANG=es_MX.UTF-8
mkdir -p "$out"
if command -v xvfb-run >/dev/null 2>&1; then
  QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1280x800x24" "$gallery" --shots "$out"
else
  QT_QPA_PLATFORM=offscreen "$gallery" --shots "$out"
fi
