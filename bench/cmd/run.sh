#!/usr/bin/env bash
# Runs diskcat-cmd's benchmarks and prints the figures:
#  - appending a 4 KB listing to a 1 GiB destination against a 1 MiB one (target: at most 1.2x);
#  - `dir A:` on a 1.44 MB image against `mdir -i` on the same image, whole processes (target: <= 1x).
# Usage: bench/cmd/run.sh [BUILD_DIR]   (default: build)
set -euo pipefail

build=$(cd "${1:-build}" && pwd)
cmake --build "$build" --target diskcat-cmd diskcat-cmd-bench >/dev/null
work=$(mktemp -d "$build/cmd-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
export MTOOLS_SKIP_CHECK=1

image=$work/floppy.img
mkfs.fat -C -n "BENCH DISK" "$image" 1440 >/dev/null
for i in $(seq 1 60); do
  head -c $((i * 300)) /dev/zero >"$work/f"
  mcopy -i "$image" "$work/f" "::File number $i.txt"
done

echo "== in-place append and the FAT reader (Google Benchmark)"
DISKCAT_BENCH_DIR=$work DISKCAT_BENCH_IMAGE=$image "$build/diskcat-cmd-bench" \
  --benchmark_repetitions=5 --benchmark_report_aggregates_only=true \
  --benchmark_format=console --benchmark_out="$work/append.json" --benchmark_out_format=json
python3 - "$work/append.json" <<'PY'
import json, sys
runs = json.load(open(sys.argv[1]))["benchmarks"]
median = {r["run_name"]: r["real_time"] for r in runs if r.get("aggregate_name") == "median"}
def pick(prefix):
    return next(time for name, time in median.items() if name.startswith(prefix))
small, large = pick("BM_AppendListing/1048576/"), pick("BM_AppendListing/1073741824/")
print(f"append 4 KB: 1 MiB destination {small:.1f} us, 1 GiB destination {large:.1f} us, "
      f"ratio {large / small:.2f} (target <= 1.20)")
PY

runs=200
time_runs() {  # prints the nanoseconds that $runs runs of the command take
  local start end
  start=$(date +%s%N)
  for _ in $(seq 1 $runs); do "$@" >/dev/null; done
  end=$(date +%s%N)
  echo $((end - start))
}
echo "== dir A: against mdir -i on a 1.44 MB image with 60 files, $runs runs each"
export DISKCAT_DRIVE_A=$image
ours=$(time_runs "$build/diskcat-cmd" /C "dir A:")
theirs=$(time_runs mdir -i "$image" ::)
python3 -c "print(f'dir A: {$ours / $runs / 1e6:.3f} ms a run, mdir -i {$theirs / $runs / 1e6:.3f} ms a run, '
               f'ratio {$ours / $theirs:.2f} (target <= 1.00)')"
