#!/usr/bin/env bash
# Times `make test` as CI runs it: a fresh clone of the committed tree in a directory only its
# owner may enter, pinned to two processors, and prints where the time went (configure, each
# build, each stage of tests). The figure to watch is the total: at most 600 s.
# Usage: make_test_bench.sh [PROCESSORS]   (default 0,1)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
processors=${1:-0,1}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
git clone -q "$top" "$work/diskcat"
start=$(date +%s)
status=0
(cd "$work/diskcat" && taskset -c "$processors" make test JOBS=2 >"$work/log" 2>&1) || status=$?
total=$(( $(date +%s) - start ))
cat "$work/diskcat/build/stage-times"
printf '%-34s %7d s  (target at most 600 s)%s\n' "make test in all" "$total" \
  "$([ "$status" -eq 0 ] || echo "; FAILED, status $status")"
[ "$status" -eq 0 ] || tail -40 "$work/log"
