#!/usr/bin/env bash
# Compiles the kit's core and table engine for 64-bit Windows with MinGW-w64
# (syntax only, nothing is linked): a quick look at the Windows branches.
# The whole Windows build, linked and tested under Wine, is
# scripts/windows-tests.sh (part of the test command).
set -uo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cxx=x86_64-w64-mingw32-g++-posix
if ! command -v "$cxx" >/dev/null 2>&1; then
  echo "check-windows: $cxx is not installed (apt-get install g++-mingw-w64-x86-64-posix)"
  exit 2
fi
failed=0
for f in "$here"/platform/core/*.cpp "$here"/platform/table/*.cpp; do
  if ! "$cxx" -std=c++20 -fsyntax-only -Wall -Wextra -Werror -Wno-unused-parameter \
      -I"$here" "$f"; then
    echo "check-windows: $f does not compile for Windows"
    failed=1
  fi
done
((failed == 0)) && echo "check-windows: platform/core and platform/table compile for Windows"
exit $failed
