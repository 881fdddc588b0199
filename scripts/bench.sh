#!/usr/bin/env bash
# Builds and runs the lookup benchmark (bench/lookup) on shops of 10 thousand,
# 100 thousand and 1 million articles. The shops are made once with shopgen
# into build/bench-data/<N>/ and reused. Every size and level runs in a fresh
# process, so that the peak memory reported belongs to it. Not a test.
#
#   scripts/bench.sh [N ...]          sizes (default: 10000 100000 1000000)
#
# Environment: QUOREL_BUILD_DIR (default build/), BENCH_ROUNDS (rounds over
# every size, 2), BENCH_REPETITIONS (per round, 3), BENCH_MIN_TIME (seconds
# per repetition, 0.5). Results: the console, CSV files in
# build/bench-results/ (every repetition), and a summary at the end:
# processor time per lookup, the median and the best of all repetitions (on
# a machine shared with other work the best is the steadier figure).
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build="${QUOREL_BUILD_DIR:-$here/build}"
rounds="${BENCH_ROUNDS:-2}"
reps="${BENCH_REPETITIONS:-3}"
min_time="${BENCH_MIN_TIME:-0.5}"
sizes=("$@")
((${#sizes[@]})) || sizes=(10000 100000 1000000)

[[ -f "$build/build.ninja" ]] || cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUOREL_WERROR=ON >/dev/null
cmake --build "$build" --parallel 2 --target shopgen bench_lookup

data="$build/bench-data"
results="$build/bench-results"
mkdir -p "$data" "$results"

for n in "${sizes[@]}"; do
  shop="$data/$n"
  if [[ ! -f "$shop/.complete" ]]; then
    rm -rf "$shop"
    "$build/tools/shopgen/shopgen" "$shop" --articles "$n" --seed 1 --date 20240101
    touch "$shop/.complete"
  fi
done

bench="$build/bench/lookup/bench_lookup"
run() {  # size level round
  "$bench" --size "$1" --level "$2" --data "$data/$1" \
    --benchmark_repetitions="$reps" --benchmark_display_aggregates_only=true \
    --benchmark_min_time="$min_time" \
    --benchmark_out="$results/$1-$2-$3.csv" --benchmark_out_format=csv
}

"$bench" --size "${sizes[0]}" --level machine --data "$data/${sizes[0]}" --benchmark_min_time="$min_time" \
  --benchmark_out="$results/machine.csv" --benchmark_out_format=csv
rm -f "$results"/*-dataset-*.csv "$results"/*-lookup-*.csv
for ((round = 1; round <= rounds; round++)); do
  for n in "${sizes[@]}"; do
    run "$n" dataset "$round"
    run "$n" lookup "$round"
  done
done

# Microseconds of processor time per lookup (median / best of every
# repetition of every round) and the peak memory of each process.
summary() {  # level
  echo
  echo "level $1: processor time per lookup in us (median / best), peak memory in MB"
  printf '%10s %15s %15s %15s %8s\n' articles found synonym missing peak_MB
  for n in "${sizes[@]}"; do
    cat "$results/$n-$1-"*.csv | awk -F, -v n="$n" '
      /^name,/ { for (i = 1; i <= NF; i++) { h = $i; gsub(/"/, "", h); col[h] = i }; next }
      /^"(dataset|lookup)\/[a-z]+\/articles:[0-9]+"/ {
        name = $1; gsub(/"/, "", name)
        split(name, part, "/")
        kind = part[2]
        t[kind, ++count[kind]] = $col["cpu_time"] / 1000
        if ($col["peak_MB"] > peak) peak = $col["peak_MB"]
      }
      END {
        printf "%10s", n
        for (k = 1; k <= 3; k++) {
          kind = k == 1 ? "found" : k == 2 ? "synonym" : "missing"
          m = count[kind]
          for (i = 1; i <= m; i++) v[i] = t[kind, i]
          for (i = 2; i <= m; i++) {  # a few values: insertion sort
            x = v[i]
            for (j = i - 1; j >= 1 && v[j] > x; j--) v[j + 1] = v[j]
            v[j + 1] = x
          }
          median = m % 2 ? v[(m + 1) / 2] : (v[m / 2] + v[m / 2 + 1]) / 2
          printf " %6.2f / %6.2f", median, v[1]
        }
        printf " %8.1f\n", peak
      }'
  done
}
summary dataset
summary lookup
