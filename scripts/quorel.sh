#!/usr/bin/env bash
# Set up, build, and either start the kiosk on the demo shop (run) or run
# every test (test). Safe to repeat: it installs only what is missing.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build="${QUOREL_BUILD_DIR:-$here/build}"
cmd="${1:-}"

install_missing() {
  local missing=()
  while read -r pkg; do
    [[ -z "$pkg" || "$pkg" == \#* ]] && continue
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "ok installed" || missing+=("$pkg")
  done < "$here/scripts/packages.txt"
  if ((${#missing[@]})); then
    echo "quorel: installing ${missing[*]}"
    local sudo=""
    [[ $(id -u) -eq 0 ]] || sudo="sudo"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
  fi
}

# The window tests run a second time under es_AR.UTF-8, a locale that writes
# decimals with a comma; Debian installs no locale but C by default.
make_test_locale() {
  locale -a 2>/dev/null | grep -qix 'es_AR\.utf-\?8' && return
  echo "quorel: making the locale es_AR.UTF-8"
  local sudo=""
  [[ $(id -u) -eq 0 ]] || sudo="sudo"
  $sudo localedef -i es_AR -f UTF-8 es_AR.UTF-8
}

build_all() {
  cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUOREL_WERROR=ON >/dev/null
  cmake --build "$build" --parallel "$(nproc)"
}

case "$cmd" in
  run)
    install_missing
    build_all
    exec "$here/scripts/run-demo.sh" "$build"
    ;;
  test)
    install_missing
    make_test_locale
    build_all
    exec "$here/scripts/run-tests.sh" "$build"
    ;;
  *)
    echo "usage: $0 run|test" >&2
    exit 2
    ;;
esac
