#!/usr/bin/env bash
# The window kit's contract tests (test_kit_contract.exe) under Wine, on an
# X screen of their own: their forms are real top-level windows.
# Exit 77 (skipped) without Xvfb or a Wine prefix.
#
#   kit-contract-wine-test.sh WINE TEST_EXE [GTEST_ARGS...]
set -uo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
export WINEX_WINE=$1
test_exe=$2
shift 2
# shellcheck source=tests/support/wine-x.sh
source "$here/../support/wine-x.sh"
winex_check || exit 77
winex_begin || exit 1
winex_run "$test_exe" "$@"
status=$?
exit "$status"
