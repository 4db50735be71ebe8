#!/usr/bin/env bash
# Runs the benchmarks against the build in $1 (default build/). Each prints what it measured, with
# its ratios and whether its targets were met.
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
top=$(cd "$(dirname "$0")/.." && pwd)
echo "== catalogue searches against grep -Fxq and cat"
python3 "$top/bench/scan_catalogue.py" "$build"
if [ -x "$top/bench/cmd/run.sh" ]; then
  "$top/bench/cmd/run.sh" "$build"
fi
"$top/bench/flux/run.sh" "$build"
python3 "$top/bench/collection_bench.py" "$build"
echo "== diskcat-find's name search over an index of 10 million entries against the same catalogue"
python3 "$top/bench/find_index_bench.py" "$build"
echo "== diskcat-report's page in headless Chromium"
/usr/bin/python3 "$top/bench/report_bench.py" "$build"
echo "== diskcat-scan over 1,000 images against a loop of mdir"
python3 "$top/bench/scan_images_bench.py" "$build"
echo "== diskcat-scan over 1,000 and 10,000 images against the loop that only reads what a listing needs"
python3 "$top/bench/scan_floor_bench.py" "$build"
echo "== diskcat-scan over 40,000 images of one label, and 40,000 blank ones, against 40,000 distinct ones"
python3 "$top/bench/scan_names_bench.py" "$build"
echo "== diskcat-scan's memory and time on hostile compressed files"
python3 "$top/bench/scan_memory_bench.py" "$build"
echo "== diskcat-scan --index over 1,000 images of 40 files against a loop of fiwalk -X"
python3 "$top/bench/index_bench.py" "$build"
echo "== diskcat-identify of 10,000 diskettes against a DAT of 5,000 games, and diskcat-diff of two such indexes"
python3 "$top/bench/identify_bench.py" "$build"
echo "== make test from a fresh clone on two processors, as CI runs it"
"$top/bench/make_test_bench.sh"
