#!/usr/bin/env bash
# The layers in what programs load, read with ldd: a program of the kit's
# core loads no Qt at all; a program without windows (the engine, the
# library's window-free part, the lookup, the tools) loads no Qt Gui or
# Widgets, nor anything built on them.
#
#   scripts/check-links.sh [--without-qt PROGRAM...] [--without-windows PROGRAM...]
set -uo pipefail
status=0
complain() { echo "links: $*"; status=1; }

rule=
checked=0
for arg in "$@"; do
  case "$arg" in
    --without-qt) rule=qt; continue ;;
    --without-windows) rule=windows; continue ;;
  esac
  [[ -n "$rule" ]] || { echo "links: no rule given for $arg" >&2; exit 2; }
  if ! loaded=$(ldd "$arg" 2>&1); then
    complain "$arg: ldd failed: $loaded"
    continue
  fi
  case "$rule" in
    qt) pattern='libQt[0-9]*[A-Za-z]*\.so' ;;
    windows) pattern='libQt[0-9]*(Gui|Widgets|OpenGL|PrintSupport)[A-Za-z]*\.so' ;;
  esac
  while read -r lib; do
    complain "$(basename "$arg") loads $lib"
  done < <(grep -oE "$pattern" <<<"$loaded" | sort -u)
  checked=$((checked + 1))
done

((checked)) || { echo "links: no program given" >&2; exit 2; }
((status)) || echo "links: $checked programs checked, each loads only its layers"
exit $status
