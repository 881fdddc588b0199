#!/usr/bin/env bash
# quorel-lookup.exe under Wine must print, byte for byte, what the Linux
# quorel-lookup prints for every probe: over the demo shop (its list of
# codes plus a few that are not there) and over the fixture shop written by
# the other program (../shared/fixtures/shop-basic, its probes). Codes go
# both on the command line and on standard input. Exit 77 (skipped) when
# neither the Linux build nor the fixtures are there to compare with.
#
# dbftool.exe's info, keys and seeks are compared with the Linux dbftool's
# over the same tables.
#
#   compare-lookup.sh WINE QUOREL_LOOKUP_EXE LINUX_BUILD SOURCE_DIR DBFTOOL_EXE
set -uo pipefail
wine=$1 exe=$2 linux_build=$3 source=$4 dbftool_exe=$5
linux_dbftool="$linux_build/tools/dbftool/dbftool"
linux_tool="$linux_build/tools/quorel-lookup/quorel-lookup"
if [[ ! -x "$linux_tool" ]]; then
  echo "compare-lookup: no Linux quorel-lookup in $linux_build to compare with: skipped"
  exit 77
fi

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
compared=0 failed=0

# compare NAME DATADIR CODES_FILE
compare() {
  local name=$1 data=$2 codes=$3
  local -a list
  mapfile -t list <"$codes"
  "$linux_tool" "$data" "${list[@]}" >"$scratch/$name.linux.args" 2>/dev/null
  LC_ALL=C.UTF-8 "$wine" "$exe" "$data" "${list[@]}" >"$scratch/$name.windows.args" 2>/dev/null
  "$linux_tool" --pretty "$data" "${list[@]}" >"$scratch/$name.linux.pretty" 2>/dev/null
  LC_ALL=C.UTF-8 "$wine" "$exe" --pretty "$data" "${list[@]}" >"$scratch/$name.windows.pretty" 2>/dev/null
  "$linux_tool" "$data" <"$codes" >"$scratch/$name.linux.stdin" 2>/dev/null
  LC_ALL=C.UTF-8 "$wine" "$exe" "$data" <"$codes" >"$scratch/$name.windows.stdin" 2>/dev/null
  for how in args pretty stdin; do
    if [[ ! -s "$scratch/$name.linux.$how" ]]; then
      echo "compare-lookup: $name ($how): the Linux tool printed nothing"
      failed=1
    elif ! cmp -s "$scratch/$name.linux.$how" "$scratch/$name.windows.$how"; then
      echo "compare-lookup: $name ($how): the Windows tool differs"
      diff "$scratch/$name.linux.$how" "$scratch/$name.windows.$how" | head -20
      failed=1
    fi
  done
  compared=$((compared + ${#list[@]}))
  echo "compare-lookup: $name: ${#list[@]} codes"
}

# compare_dbftool NAME DATADIR: info, every tag's keys and a seek, run in the
# data folder so that the table names print alike.
compare_dbftool() {
  local name=$1 data=$2 n=0
  [[ -x "$linux_dbftool" ]] || return 0
  while read -r -a command; do
    n=$((n + 1))
    (cd "$data" && "$linux_dbftool" "${command[@]}") >"$scratch/$name.dbftool.linux" 2>&1
    (cd "$data" && LC_ALL=C.UTF-8 "$wine" "$dbftool_exe" "${command[@]}") >"$scratch/$name.dbftool.windows" 2>&1
    if ! cmp -s "$scratch/$name.dbftool.linux" "$scratch/$name.dbftool.windows"; then
      echo "compare-lookup: dbftool ${command[*]} ($name): the Windows tool differs"
      diff "$scratch/$name.dbftool.linux" "$scratch/$name.dbftool.windows" | head -10
      failed=1
    fi
  done <<'COMMANDS'
info Articulo.dbf
info ArtSinnm.dbf
info Params.dbf
keys Articulo.dbf CODIGO
keys Articulo.dbf DESCRIP
keys ArtSinnm.dbf SINONIMO
seek Articulo.dbf CODIGO 7501055300075
seek Articulo.dbf CODIGO 75010 --soft
COMMANDS
  echo "compare-lookup: $name: $n dbftool commands"
}

demo="$linux_build/demo"
if [[ -f "$demo/codigos-demo.txt" && -d "$demo/Datos" ]]; then
  { grep -v '^#' "$demo/codigos-demo.txt" | cut -f1
    printf '%s\n' 0000 ZZZ "7501045123455 " "café" "CAFE" "ÑANDÚ" ""; } >"$scratch/demo.codes"
  compare demo "$demo/Datos" "$scratch/demo.codes"
  compare_dbftool demo "$demo/Datos"
else
  echo "compare-lookup: no demo shop in $demo"
fi

fixture="$source/../shared/fixtures/shop-basic"
if [[ -f "$fixture/expected.json" ]]; then
  sed -n 's/^ *"code": "\(.*\)",\{0,1\}$/\1/p' "$fixture/expected.json" >"$scratch/fixture.codes"
  compare fixture "$fixture" "$scratch/fixture.codes"
  compare_dbftool fixture "$fixture"
else
  echo "compare-lookup: ../shared/fixtures/shop-basic is not beside the clone: its probes skipped"
fi

((compared > 0)) || exit 77
exit "$failed"
