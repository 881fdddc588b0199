#!/usr/bin/env bash
# The Windows build and its tests under Wine: cross-compiles the core, the
# table engine, the library's modules without windows, the kiosk's sound,
# dbftool, quorel-lookup and winshot with MinGW-w64 into build/windows
# (cmake/mingw-w64.cmake), makes a Wine prefix of its own there (never in the
# home folder), and runs the test programs as Windows processes. The JSON of
# quorel-lookup.exe is compared with the Linux build's (given as the second
# argument, build/ by default) over the demo shop and the fixture shop.
#
#   bash scripts/windows-tests.sh [WINDOWS_BUILD_DIR [LINUX_BUILD_DIR]]
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build="${1:-$here/build/windows}"
linux_build="${2:-$here/build}"

for tool in x86_64-w64-mingw32-g++-posix wine wineserver; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "windows-tests: $tool is missing (scripts/packages.txt lists the Debian packages)" >&2
    exit 2
  fi
done

start=$(date +%s)
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$here/cmake/mingw-w64.cmake" \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUOREL_WERROR=ON \
  -DQUOREL_LINUX_BUILD="$linux_build" >/dev/null
cmake --build "$build" --parallel "$(nproc)"
built=$(date +%s)

# Wine: its own prefix, no debug chatter, no display, no Mono or Gecko to
# install; one server kept up for the whole run so that each program starts
# quickly.
export WINEPREFIX="$build/wineprefix"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
export WINEARCH=win64
unset DISPLAY WAYLAND_DISPLAY
if [[ ! -f "$WINEPREFIX/system.reg" ]]; then
  rm -rf "$WINEPREFIX"
  echo "windows-tests: making the Wine prefix $WINEPREFIX"
  wineboot -i >/dev/null 2>&1 || true
  wineserver -w
fi
# The server and Wine's own services are started here, away from CTest's
# output pipes: a service started by a test would keep them open.
wineserver -p >/dev/null 2>&1 </dev/null || true  # one may be up already
trap 'wineserver -k >/dev/null 2>&1 || true' EXIT
wine cmd.exe /c exit >/dev/null 2>&1 </dev/null || true

status=0
ctest --test-dir "$build" --output-on-failure --parallel "$(nproc)" --timeout 600 || status=$?
end=$(date +%s)
echo "windows-tests: built in $((built - start)) s, Wine tests in $((end - built)) s"
exit "$status"
