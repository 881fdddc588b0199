#!/usr/bin/env bash
# Every test: the unit and process tests under CTest, the Windows build's
# tests under Wine (scripts/windows-tests.sh), then a short bounded fuzzing
# run of the table engine's readers. Says how many tests skipped and
# why (the comparisons with other programs' tables skip when
# ../shared/fixtures is not beside the clone).
set -euo pipefail
scripts=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
build="$1"
cd "$build"
status=0
ctest --output-on-failure --parallel "$(nproc)" --timeout 600 || status=$?
bash "$scripts/windows-tests.sh" "$PWD/windows" "$PWD" || status=$?
bash "$scripts/skipped-tests.sh" "$build"
((status == 0)) || exit "$status"
bash "$scripts/fuzz.sh" 20
