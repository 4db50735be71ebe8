#!/usr/bin/env bash
# Runs diskcat-cmd's benchmarks and prints the figures:
#  - appending a 4 KB listing to a 1 GiB destination against a 1 MiB one (target: at most 1.2x);
#  - `dir A:` on a 1.44 MB image with 60 files against `mdir -i` on the same image, whole processes
#    (target: <= 0.5x);
#  - `dir A: /s` on a full 1.44 MB image with 20 directories and 200 files against `mdir -/ -i`
#    (target: <= 1x);
#  - `dir A:` and `dir A: /s` on sparse images whose boot sector claims a huge FAT: time and peak
#    memory (target: under 64 MiB);
#  - `dir A:` on the 60-file floppy as an ImageDisk and as a Teledisk image (made by dsktrans)
#    against the raw image, whole processes (target: within 3x).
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

# A full floppy: 20 directories of 10 files, 7,000 bytes each.
tree=$work/tree.img
mformat -C -i "$tree" -f 1440 -v "FULL TREE" ::
head -c 7000 /dev/zero >"$work/f"
for d in $(seq 1 20); do
  mmd -i "$tree" "::Directory $d"
  for i in $(seq 1 10); do mcopy -i "$tree" "$work/f" "::Directory $d/File $i.dat"; done
done

# Damaged boot sectors on sparse images: a FAT32 volume claiming 4 GiB and 30 GiB of FAT, and one
# claiming a quarter of a billion clusters, whose free count must read a 1 GiB FAT.
huge_fat() {  # IMAGE FAT_BYTES DATA_CLUSTERS
  mkfs.fat -C -F 32 -s 1 "$1" 40000 >/dev/null
  python3 - "$@" <<'PY'
import struct, sys
path, fat_bytes, clusters = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
with open(path, "r+b") as f:
    boot = f.read(512)
    reserved = struct.unpack_from("<H", boot, 14)[0]
    fat_sectors = fat_bytes // 512
    total = reserved + 2 * fat_sectors + clusters
    f.seek(36); f.write(struct.pack("<I", fat_sectors))
    f.seek(32); f.write(struct.pack("<I", total))
    f.truncate(total * 512)
PY
}
huge_fat "$work/fat-4GiB.img" $((4 << 30)) 80000
huge_fat "$work/fat-30GiB.img" $((30 << 30)) 80000
huge_fat "$work/clusters-268M.img" $((1 << 30)) $((0x0FFFFFF0 - 16))

echo "== in-place append and the FAT reader (Google Benchmark)"
DISKCAT_BENCH_DIR=$work DISKCAT_BENCH_IMAGE=$image DISKCAT_BENCH_TREE_IMAGE=$tree \
  DISKCAT_BENCH_HUGE_IMAGES="$work/fat-4GiB.img:$work/fat-30GiB.img:$work/clusters-268M.img" "$build/diskcat-cmd-bench" \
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
for r in runs:
    if r["run_name"].startswith("BM_HugeFat/") and r.get("aggregate_name") == "median":
        image, part = r["run_name"].split("/")[1:3]
        print(f"huge claimed FAT, {image}, {'dir A: /s' if part == 'tree' else 'dir A:'}: {r['real_time']:.1f} ms, "
              f"resident memory added at the peak {r['peak_added_KiB']:.0f} KiB (target: under 64 MiB)")
PY

echo "== dir A: and dir A: /s against mdir, whole processes"
python3 "$(dirname "$0")/compare_listings.py" "$build/diskcat-cmd" "$image" "$tree"

echo "== dir A: of ImageDisk and Teledisk images against the raw image, whole processes"
dsktrans -otype imd "$image" "$work/floppy.imd" >/dev/null 2>&1
dsktrans -otype tele "$image" "$work/floppy.td0" >/dev/null 2>&1
python3 "$(dirname "$0")/image_formats.py" "$build/diskcat-cmd" "$image" "$work/floppy.imd" "$work/floppy.td0"
