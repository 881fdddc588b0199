#!/usr/bin/env bash
# Start the kiosk on the bundled demo shop.
set -euo pipefail
build="$1"
if [[ ! -x "$build/Quorel/Source/quorel" ]]; then
  echo "quorel: the kiosk is not built yet; the build finished without it."
  exit 0
fi
exec "$build/Quorel/Source/quorel"
