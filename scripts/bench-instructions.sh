#!/usr/bin/env bash
# Instructions per lookup, counted by callgrind in quorel-lookup, for four
# kinds of code on a shop of 10 000 articles: found, found through a
# synonym, missing (not a bar code: no other spelling is tried) and missing
# valid EAN-13 (its other GS1 spellings are tried). Independent of the
# machine's speed and load, so that a change to the lookup can be weighed
# before and after on any machine. Not a test.
#
#   scripts/bench-instructions.sh
#
# Environment: QUOREL_BUILD_DIR (default build/). The shop is made once with
# `shopgen DIR --articles 10000 --seed 1 --date 20240101` into
# build/bench-data/10000/ (shared with scripts/bench.sh). The codes are
# drawn from the tables with `dbftool keys` at even steps and each checked
# by a plain run of quorel-lookup to be what it stands for.
#
# Measured: what the kiosk does for a code, the lookup and the texts the
# window shows (the pictures of stock and price), and nothing of
# quorel-lookup's own (reading the line, JSON). Collection is switched on
# inside the functions named in `measured` below, which never call one
# another.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build="${QUOREL_BUILD_DIR:-$here/build}"
articles=10000
measured=(
  'quorel::ArticleLookup::CodigoBuscar(*'  # the lookup: seeks, second chance, fields, display record
  'quorel::ShownNumbers(*'                 # the pictures, where the window and quorel-lookup apply them
)

command -v valgrind >/dev/null || { echo "bench-instructions: valgrind is not installed" >&2; exit 1; }
[[ -f "$build/build.ninja" ]] || cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUOREL_WERROR=ON >/dev/null
cmake --build "$build" --parallel 2 --target shopgen dbftool quorel-lookup >/dev/null

shop="$build/bench-data/$articles"
if [[ ! -f "$shop/.complete" ]]; then
  rm -rf "$shop"
  "$build/tools/shopgen/shopgen" "$shop" --articles "$articles" --seed 1 --date 20240101 >/dev/null
  touch "$shop/.complete"
  # The engine trusts its page cache only for an index some seconds old: a
  # fresh one would be counted as read again at every lookup.
  sleep 6
fi
lookup="$build/tools/quorel-lookup/quorel-lookup"
dbftool="$build/tools/dbftool/dbftool"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The keys of a tag, one a line, in index order.
keys() { "$dbftool" keys "$shop/$1.dbf" "$2" | sed -E 's/^.*"key": "(.*)"\}$/\1/'; }
keys Articulo Codigo >"$work/articles"
keys ArtSinnm Sinonimo >"$work/synonyms"

# Every STEP-th line from FIRST.
every() { awk -v step="$1" -v first="$2" 'NR >= first && (NR - first) % step == 0'; }
# EAN-13 codes with their last data digit moved on by one and the check
# digit made right again: valid bar codes beside the shop's own.
neighbours() {
  awk 'length($0) == 13 && /^[0-9]+$/ {
    d = substr($0, 1, 11) ((substr($0, 12, 1) + 1) % 10)
    s = 0
    for (i = 1; i <= 12; i++) s += substr(d, i, 1) * (i % 2 ? 1 : 3)
    print d ((10 - s % 10) % 10)
  }'
}
every 50 1 <"$work/articles" >"$work/cand.found"
# Synonyms that are no article code themselves.
every 10 1 <"$work/synonyms" | grep -vxFf "$work/articles" >"$work/cand.synonym" || true
every 50 26 <"$work/articles" | sed -E 's/.$/X/' >"$work/cand.missing"
every 50 13 <"$work/articles" | neighbours >"$work/cand.ean13"

# take KIND N WANT: the first N candidates whose answer says "found": WANT.
take() {
  "$lookup" "$shop" <"$work/cand.$1" >"$work/answers.$1"
  paste -d '\t' "$work/cand.$1" "$work/answers.$1" |
    awk -F '\t' -v want="\"found\": $3" 'index($2, want) { print $1 }' | head -n "$2" >"$work/codes.$1"
  local got
  got=$(wc -l <"$work/codes.$1")
  ((got == $2)) || { echo "bench-instructions: only $got codes of kind $1 (wanted $2)" >&2; exit 1; }
}
take found 200 true
take synonym 100 true
take missing 100 false
take ean13 100 false

toggles=()
for f in "${measured[@]}"; do toggles+=("--toggle-collect=$f"); done

# Instructions counted inside the measured functions over a file of codes.
count() {
  valgrind --tool=callgrind --collect-atstart=no "${toggles[@]}" \
    --callgrind-out-file="$work/callgrind.$1" "$lookup" "$shop" <"$work/codes.$1" >/dev/null 2>"$work/valgrind.$1"
  awk '/^(summary|totals):/ { print $2; exit }' "$work/callgrind.$1"
}

printf '%-22s %7s %14s %18s\n' kind codes instructions per_lookup
for kind in found synonym missing ean13; do
  case $kind in
    found) name="found" ;;
    synonym) name="synonym" ;;
    missing) name="missing (not a code)" ;;
    ean13) name="missing valid EAN-13" ;;
  esac
  n=$(wc -l <"$work/codes.$kind")
  total=$(count "$kind")
  printf '%-22s %7d %14d %18d\n' "$name" "$n" "$total" $(((total + n / 2) / n))
done
