#!/usr/bin/env bash
# Builds the table engine's and the utility library's libFuzzer targets with clang into build-fuzz/ and
# runs each one for a bounded time (seconds per target, default 20) on small
# seeds made here plus the shared fixtures, read in place. A crash fails the
# run and leaves its input in build-fuzz/crashes/.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
out="${QUOREL_FUZZ_DIR:-$here/build-fuzz}"
seconds="${1:-20}"

if ! command -v clang++ >/dev/null 2>&1; then
  echo "fuzz: clang++ is not installed; skipped"
  exit 0
fi

cmake -S "$here/fuzz" -B "$out" -G Ninja -DCMAKE_CXX_COMPILER=clang++ >/dev/null
if ! cmake --build "$out" --parallel 2 >"$out/build.log" 2>&1; then
  cat "$out/build.log"
  echo "fuzz: the fuzz targets do not build"
  exit 1
fi

# Small seeds of each kind, so the run means something without the fixtures.
seeds="$out/seeds"
mkdir -p "$seeds" "$out/crashes"
# A dBase III table: one C(4) field, two records (the second deleted).
{
  printf '\x03\x7c\x06\x01\x02\x00\x00\x00\x41\x00\x05\x00'
  head -c 16 /dev/zero
  printf '\x00\x03\x00\x00K'
  head -c 10 /dev/zero
  printf 'C\x00\x00\x00\x00\x04'
  head -c 15 /dev/zero
  printf '\x0d ABCD*WXYZ\x1a'
} > "$seeds/tiny.dbf"
# An FPT with 64-byte blocks and one text memo at block 8.
{ printf '\x00\x00\x00\x0a\x00\x00\x00\x40'; head -c 504 /dev/zero; printf '\x00\x00\x00\x01\x00\x00\x00\x05hello'; } > "$seeds/tiny.fpt"

# The utility library's parsers: first byte picks the parser (see fuzz_text.cpp).
printf '\x00{"a": [1, "x"], "b": {"c": 2.50}}' > "$seeds/tiny.text"

fixtures="$here/../shared/fixtures"
for target in dbf cdx fpt text; do
  corpus="$out/corpus/$target"
  mkdir -p "$corpus"
  list=()
  [[ -f "$seeds/tiny.$target" ]] && list+=("$seeds/tiny.$target")
  if [[ -d "$fixtures" ]]; then
    while IFS= read -r f; do list+=("$f"); done < <(find "$fixtures" -iname "*.$target" -size -128k | sort)
  fi
  seedArg=()
  if ((${#list[@]})); then
    seedArg=("-seed_inputs=$(IFS=,; echo "${list[*]}")")
  fi
  log="$out/$target.log"
  if ! "$out/fuzz_$target" "$corpus" "${seedArg[@]}" -max_total_time="$seconds" -max_len=65536 \
      -timeout=10 -rss_limit_mb=2048 -artifact_prefix="$out/crashes/$target-" -print_final_stats=1 \
      >"$log" 2>&1; then
    echo "fuzz: fuzz_$target found a failure; see $log and $out/crashes/"
    tail -n 40 "$log"
    exit 1
  fi
  echo "fuzz: fuzz_$target $(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$') runs, no failure"
done
