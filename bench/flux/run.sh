#!/usr/bin/env bash
# Runs the flux decoder's benchmarks and prints the figures:
#  - `dir A:` on a 1.44 MB diskette with 60 files captured as SCP (5 revolutions) against the raw
#    image, whole processes (target: within 3x);
#  - a full decode of every track of that capture on one core (target: under 0.3 s), and the memory
#    it adds at its peak (target: under 64 MiB);
#  - diskcat-scan --index of 200 such captures against 200 raw images: the ratio.
# Usage: bench/flux/run.sh [BUILD_DIR]   (default: build)
set -euo pipefail

build=$(cd "${1:-build}" && pwd)
cmake --build "$build" --target diskcat-cmd diskcat-scan diskcat-flux-bench make-flux-capture >/dev/null
work=$(mktemp -d "$build/flux-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
export MTOOLS_SKIP_CHECK=1

image=$work/floppy.img
mkfs.fat -C -n "BENCH DISK" "$image" 1440 >/dev/null
for i in $(seq 1 60); do
  head -c $((i * 300)) /dev/urandom >"$work/f"
  mcopy -i "$image" "$work/f" "::File number $i.txt"
done
"$build/make-flux-capture" "$image" "$work/floppy.scp" 5

echo "== dir A: of a 1.44 MB SCP capture (5 revolutions) against the raw image, whole processes"
python3 "$(dirname "$0")/dir_capture.py" "$build/diskcat-cmd" "$image" "$work/floppy.scp"

echo "== the flux decoder on that capture, one core (Google Benchmark)"
DISKCAT_BENCH_SCP=$work/floppy.scp taskset -c 0 "$build/diskcat-flux-bench" --benchmark_repetitions=5 \
  --benchmark_report_aggregates_only=true --benchmark_format=console --benchmark_out="$work/flux.json" \
  --benchmark_out_format=json >/dev/null
python3 - "$work/flux.json" <<'PY'
import json, sys
runs = json.load(open(sys.argv[1]))["benchmarks"]
median = {r["run_name"].split("/")[0]: r for r in runs if r.get("aggregate_name") == "median"}
opened, full = median["BM_OpenCapture"], median["BM_DecodeEveryTrack"]
print(f"opening the capture (its first cylinder decoded): {opened['real_time']:.1f} ms")
print(f"full decode of every track: {full['real_time']:.1f} ms (target < 300 ms), "
      f"{full['unreadable_sectors']:.0f} sectors unreadable, resident memory added at the peak "
      f"{full['peak_added_KiB'] / 1024:.1f} MiB (target < 64 MiB)")
PY

echo "== diskcat-scan --index of 200 SCP captures against 200 raw images"
python3 "$(dirname "$0")/scan_captures.py" "$build" "$image" "$work/floppy.scp"
