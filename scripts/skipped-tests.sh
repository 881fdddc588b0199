#!/usr/bin/env bash
# Counts the tests of the last CTest run in BUILD that skipped, by the reason
# each gave (the line after GoogleTest's "file:line: Skipped").
set -euo pipefail
log="$1/Testing/Temporary/LastTest.log"
[[ -f "$log" ]] || exit 0
reasons=$(awk '/: Skipped$/ { if ((getline line) > 0) print (line == "" ? "no reason given" : line) }' "$log" |
  sort | uniq -c | sort -rn)
if [[ -z "$reasons" ]]; then
  echo "quorel: no test skipped"
  exit 0
fi
total=$(awk '{ n += $1 } END { print n }' <<<"$reasons")
echo "quorel: $total tests skipped:"
while read -r count reason; do
  echo "quorel:   $count skipped: $reason"
done <<<"$reasons"
