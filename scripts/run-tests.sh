#!/usr/bin/env bash
# Every test: the unit and process tests under CTest.
set -euo pipefail
build="$1"
cd "$build"
ctest --output-on-failure --parallel "$(nproc)" --timeout 600
