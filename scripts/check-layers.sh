#!/usr/bin/env bash
# The house rules of the include graph, checked on the sources as text:
# includes are rooted at the repository, each layer includes only the ones
# below it, the library's and the lookup's window-free parts stay free of
# windows, a library's private headers stay inside it, and the tests keep to
# the layer they test.
#
#   scripts/check-layers.sh [REPO]
set -uo pipefail
repo=$(cd "${1:-$(dirname "${BASH_SOURCE[0]}")/..}" && pwd)
cd "$repo" || exit 2
status=0
complain() { echo "layers: $*"; status=1; }

sources() { git ls-files -- "$@" 2>/dev/null | grep -E '\.(h|cpp)$'; }
includes() { grep -HnE '^\s*#\s*include\s+"[^"]+"' "$@" 2>/dev/null | sed -E 's/^([^:]+):([0-9]+):\s*#\s*include\s+"([^"]+)".*/\1:\2 \3/'; }

# Rooted: every quoted include names a file of the repository by its path
# from the root.
while read -r where path; do
  [[ -f "$path" ]] || complain "$where: \"$path\" is not a path from the repository's root"
done < <(includes $(sources platform qTools Quorel tools tests bench fuzz))

# allowed LAYER_DIR ALLOWED_PREFIX...: includes of files below LAYER_DIR
# stay within the given folders.
allowed() {
  local layer=$1; shift
  while read -r where path; do
    local ok=0
    for prefix in "$@"; do [[ "$path" == "$prefix"* ]] && ok=1; done
    ((ok)) || complain "$where: $layer may not include \"$path\""
  done < <(includes $(sources "$layer"))
}
allowed platform/core platform/core/
allowed platform/table platform/core/ platform/table/
allowed platform/sql platform/core/ platform/sql/
allowed platform/gui platform/core/ platform/gui/

# Without windows: qTools but its dialog modules, the lookup and the
# counter's window-free modules.
gui_free=$(sources qTools/Source Quorel/Source/Utilerias.h Quorel/Source/Utilerias.cpp Quorel/Source/ArticleSource.h \
  Quorel/Source/{ArticleDisplay,BarCode,DbfArticleSource,LookupSpellings,NotFoundLog,Promociones,ScaleLabel,Sonido,SqlArticleSource}.{h,cpp} |
  grep -vE 'qTools/Source/(qMessage[A-Za-z]*|qMiscGui)\.')
while read -r where path; do
  case "$path" in
    platform/gui/* | qTools/Source/qMessage*.h | qTools/Source/qMiscGui.h | Quorel/Source/ProdCotizador.h | Quorel/Source/ParamDirs.h | Quorel/Source/Quorel.h)
      complain "$where: window-free code includes \"$path\"" ;;
  esac
done < <(includes $gui_free)

# The article sources and what they share lie below the lookup: none of
# them reaches back into it.
while read -r where path; do
  [[ "$path" == Quorel/Source/Utilerias.h ]] && complain "$where: an article source includes the lookup"
done < <(includes $(sources Quorel/Source/{ArticleDisplay,ArticleSource,DbfArticleSource,SqlArticleSource}.{h,cpp}))

# The tests keep to the layer they test: the kit's tests include that part
# of the kit, those below it, their own helpers and the shared ones; the
# tests of what has no windows include no window code, nor the helpers of
# the tests that have windows.
allowed tests/platform/core platform/core/ tests/platform/core/ tests/support/
allowed tests/platform/table platform/core/ platform/table/ tests/platform/table/ tests/support/
allowed tests/platform/gui platform/core/ platform/gui/ tests/platform/gui/ tests/support/
window_free_tests=$(sources tests/qTools tests/Quorel/lookup tests/Quorel/counter tests/tools tests/support |
  grep -v '^tests/qTools/gui/')
while read -r where path; do
  case "$path" in
    platform/gui/* | qTools/Source/qMessage.h | qTools/Source/qMiscGui.h | Quorel/Source/ProdCotizador.h | Quorel/Source/ParamDirs.h | Quorel/Source/Quorel.h | tests/platform/gui/* | tests/qTools/gui/* | tests/Quorel/app/*)
      complain "$where: a window-free test includes \"$path\"" ;;
  esac
done < <(includes $window_free_tests)

# Qt only in the SQL route, the window kit and what is built on it (and
# QtXml for the XML nodes of qSSL).
while IFS= read -r line; do
  complain "${line%%:*}: reaches Qt directly"
done < <(grep -HnE '^\s*#\s*include\s+<Q' $(sources platform/core platform/table qTools/Source) 2>/dev/null |
  grep -vE '^qTools/Source/qSSL\.cpp:[0-9]+:\s*#\s*include\s+<Q(Dom|String|TextStream)')

# Private headers of the window kit stay inside it (the tests that drive its
# widgets, and the tools that photograph them, look in).
while read -r where path; do
  case "$where" in
    platform/gui/* | tests/platform/gui/* | tests/qTools/gui/* | tests/Quorel/app/* | tests/windows/* | tools/kioskshot/* | tools/qtools-gallery/*) ;;
    *) complain "$where: \"$path\" is private to platform/gui" ;;
  esac
done < <(includes $(sources .) | grep -E ' platform/gui/(qt/|win32/|[^ ]*_p\.h$)')

# The kit's public headers name no toolkit: no Qt or Win32 header, nor a
# toolkit's private glue, so that either implementation stands behind them.
kit_public=$(sources platform/gui | grep -E '^platform/gui/[^/]*\.h$' | grep -vE '_p\.h$')
while IFS= read -r line; do
  complain "$(cut -d: -f1,2 <<<"$line"): a public header of the kit includes a toolkit"
done < <(grep -HnE '^\s*#\s*include\s+<(Q|windows\.h|commctrl\.h|gdiplus)' $kit_public 2>/dev/null)
while IFS= read -r line; do
  complain "$(cut -d: -f1,2 <<<"$line"): a public header of the kit names a Qt type"
done < <(grep -HnE '\bQ[A-Z][a-z][A-Za-z]*\b' $kit_public 2>/dev/null)
while read -r where path; do
  complain "$where: a public header of the kit includes \"$path\""
done < <(includes $kit_public | grep -E ' platform/gui/(qt/|win32/|[^ ]*_p\.h$)')
# The shared part of the kit reaches no toolkit: only through Native_p.h.
while IFS= read -r line; do
  complain "$(cut -d: -f1,2 <<<"$line"): the kit's shared code reaches a toolkit"
done < <(grep -HnE '^\s*#\s*include\s+(<Q|<windows\.h|"platform/gui/(qt|win32)/)' \
  $(sources platform/gui | grep -E '^platform/gui/[^/]*$') 2>/dev/null)

((status)) || echo "layers: all includes rooted and in order"
exit $status
