#!/usr/bin/env bash
# Compiles the kit's core and table engine for 64-bit Windows with MinGW-w64
# (syntax only, nothing is linked), so that the Windows branches of the
# system services and of the table files' locking keep compiling. Not part
# of the test command: it needs Debian's g++-mingw-w64-x86-64-posix.
# CodePage.cpp is left out when the cross compiler has no iconv.h (Windows
# builds take iconv from a library of their own).
set -uo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cxx=x86_64-w64-mingw32-g++-posix
if ! command -v "$cxx" >/dev/null 2>&1; then
  echo "check-windows: $cxx is not installed (apt-get install g++-mingw-w64-x86-64-posix)"
  exit 2
fi
has_iconv=1
echo '#include <iconv.h>' | "$cxx" -x c++ -fsyntax-only - 2>/dev/null || has_iconv=0

failed=0
for f in "$here"/platform/core/*.cpp "$here"/platform/table/*.cpp; do
  [[ $has_iconv == 0 && $(basename "$f") == CodePage.cpp ]] && continue
  if ! "$cxx" -std=c++20 -fsyntax-only -Wall -Wextra -Werror -Wno-unused-parameter \
      -I"$here" "$f"; then
    echo "check-windows: $f does not compile for Windows"
    failed=1
  fi
done
((failed == 0)) && echo "check-windows: platform/core and platform/table compile for Windows"
exit $failed
