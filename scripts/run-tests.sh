#!/usr/bin/env bash
# Every test: the unit and process tests under CTest, then a short bounded
# fuzzing run of the table engine's readers.
set -euo pipefail
scripts=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
build="$1"
cd "$build"
ctest --output-on-failure --parallel "$(nproc)" --timeout 600
bash "$scripts/fuzz.sh" 20
