#!/usr/bin/env bash
# Builds the FAT reader's and the flux decoder's fuzzers with clang in their own build directory,
# makes the seed images with mkfs.fat and mtools (and flux captures of them with the tests' own
# encoder), and then either
#   replay BUILD_DIR          runs every seed and every input in fuzz/regressions once: the same
#                             inputs on every run (make test; libFuzzer's mutations are not
#                             repeatable even with a fixed -seed, so the replay makes none);
#   fuzz BUILD_DIR [SECONDS]  fuzzes at random for SECONDS (default 600) (make fuzz); the FAT
#                             reader, or the flux decoder with FUZZ_TARGET=flux.
# An input that crashes goes into BUILD_DIR/artifacts; once the fault is fixed, add it to
# fuzz/regressions (the folder exists once it holds one), which the replay runs too.
set -euo pipefail

mode=$1
build=$2
seconds=${3:-600}
source_dir=$(cd "$(dirname "$0")" && pwd)

if ! command -v clang++ >/dev/null 2>&1; then
  echo "fuzz: clang++ is missing (scripts/install-deps.sh installs it)" >&2
  exit 1
fi
# A build directory made when the fuzzer was a project of its own is configured afresh; what it
# found (BUILD_DIR/found, artifacts) stays.
if [ -f "$build/CMakeCache.txt" ] && ! grep -q '^DISKCAT_FUZZ:BOOL=ON$' "$build/CMakeCache.txt"; then
  rm -rf "$build/CMakeCache.txt" "$build/CMakeFiles"
fi
if [ ! -f "$build/CMakeCache.txt" ]; then
  mkdir -p "$build"
  cmake -S "$source_dir/.." -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DDISKCAT_FUZZ=ON \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo >"$build/configure.log" 2>&1 || { cat "$build/configure.log"; exit 1; }
fi
cmake --build "$build" --target fat_reader_fuzzer flux_decoder_fuzzer make_flux_seeds

# Fixed serial numbers and fixed timestamps (mtools takes them from SOURCE_DATE_EPOCH, mkfs.fat's
# volume label entry from --invariant): the seeds are the same bytes on every run.
export SOURCE_DATE_EPOCH=946684800 MTOOLS_SKIP_CHECK=1
images=$build/images
corpus=$build/corpus
rm -rf "$images" "$corpus"
mkdir -p "$images" "$corpus"

populate() {
  local image=$1
  printf 'hello\r\n' >"$images/hello.txt"
  mcopy -i "$image" "$images/hello.txt" ::HELLO.TXT
  mcopy -i "$image" "$images/hello.txt" "::Read me first.txt"
  mcopy -i "$image" "$images/hello.txt" ::HIDDEN.SYS
  mattrib -i "$image" +h +s ::HIDDEN.SYS
  mcopy -i "$image" "$images/hello.txt" ::GONE.TXT
  mdel -i "$image" ::GONE.TXT
  mmd -i "$image" "::A directory"
  mmd -i "$image" "::A directory/Inner"
  mcopy -i "$image" "$images/hello.txt" "::A directory/Inner/Deep file.txt"
}

# Each seed is the start of an image, up to a little past its root directory; the fuzzer pads
# the rest with zeros.
seed() {
  local image=$1 bytes=$2
  head -c "$bytes" "$image" >"$corpus/$(basename "$image")"
}

mkfs.fat --invariant -C -i 2EA08AF6 -n "MY DISK" "$images/f12-720.img" 720 >/dev/null
mkfs.fat --invariant -C -i 12345678 "$images/f12-1440.img" 1440 >/dev/null
mformat -C -i "$images/f12-2880.img" -f 2880 -N 0BADF00D -v BIG ::
mkfs.fat --invariant -C -i 16161616 -F 16 -n SIXTEEN "$images/f16.img" 20000 >/dev/null
mkfs.fat --invariant -C -i 32323232 -F 32 -s 1 -n THIRTYTWO "$images/f32.img" 40000 >/dev/null
for image in "$images"/*.img; do populate "$image"; done
seed "$images/f12-720.img" 16384
seed "$images/f12-1440.img" 20480
seed "$images/f12-2880.img" 24576
seed "$images/f16.img" 65536
seed "$images/f32.img" 700000
cp "$images/f12-720.img" "$corpus/whole-720"

# The decoders: an ImageDisk, a CFI and a Teledisk image (made by libdsk's dsktrans; the advanced
# Teledisk form, which dsktrans does not write, is kept in regressions/), the same and a raw image
# under gzip, and a DOS 1.x diskette of each media byte, its parameter block zeroed.
dsktrans -otype imd "$images/f12-720.img" "$corpus/whole-720.imd" >/dev/null 2>&1
dsktrans -otype cfi "$images/f12-720.img" "$corpus/whole-720.cfi" >/dev/null 2>&1
dsktrans -otype tele "$images/f12-720.img" "$corpus/whole-720.td0" >/dev/null 2>&1
gzip -9 -n -c "$corpus/whole-720.imd" >"$corpus/whole-720.imd.gz"
gzip -9 -n -c "$images/f12-1440.img" >"$corpus/whole-1440.img.gz"
for kilobytes in 160 180 320 360; do
  mformat -C -i "$images/dos1-$kilobytes.img" -f "$kilobytes" ::
  populate "$images/dos1-$kilobytes.img"
  dd if=/dev/zero of="$images/dos1-$kilobytes.img" bs=1 count=62 conv=notrunc status=none
  head -c 16384 "$images/dos1-$kilobytes.img" >"$corpus/dos1-$kilobytes"
done
printf 'x' >"$corpus/one-byte"

# Damaged copies of the seeds: the faults a reader must survive, as starting points.
# damage SEED NAME OFFSET BYTES: SEED's copy NAME with BYTES (printf escapes) at OFFSET.
damage() {
  local seed=$1 name=$2 offset=$3 bytes=$4
  cp "$corpus/$seed" "$corpus/$name"
  printf "$bytes" | dd of="$corpus/$name" bs=1 seek="$offset" conv=notrunc status=none
}
u16_at() { od -An -tu2 -j "$2" -N2 "$1" | tr -d ' '; }
damage f12-1440.img bytes-per-sector-0 11 '\x00\x00'
damage f12-1440.img sectors-per-cluster-0 13 '\x00'
damage f12-1440.img no-fats 16 '\x00'
damage f12-1440.img root-past-the-end 17 '\xff\xff'
damage f12-1440.img fat-of-one-sector 22 '\x01\x00'
# FAT32: the root directory's cluster (2) chained to itself, and to a cluster past the volume.
fat32=$(( $(u16_at "$corpus/f32.img" 14) * 512 ))
damage f32.img root-chain-loops $(( fat32 + 8 )) '\x02\x00\x00\x00'
damage f32.img root-chain-outside $(( fat32 + 8 )) '\xf0\xff\xff\x0f'

# The flux decoder's seeds: captures of the first cylinders of a 720 KB diskette, with faults.
flux_corpus=$build/flux-corpus
rm -rf "$flux_corpus"
mkdir -p "$flux_corpus"
"$build/make_flux_seeds" "$images/f12-720.img" "$flux_corpus"

fuzzer=$build/fat_reader_fuzzer
if [ "${FUZZ_TARGET:-fat}" = flux ]; then
  fuzzer=$build/flux_decoder_fuzzer
  corpus=$flux_corpus
fi
options=(-timeout=10 -rss_limit_mb=2048 -artifact_prefix="$build/artifacts/")
mkdir -p "$build/artifacts"
case $mode in
  replay)
    shopt -s nullglob
    "$build/fat_reader_fuzzer" "${options[@]}" "$corpus"/* "$source_dir"/regressions/*
    "$build/flux_decoder_fuzzer" "${options[@]}" "$flux_corpus"/* "$source_dir"/regressions/flux/*
    ;;
  fuzz)
    # New inputs go to BUILD_DIR/found, kept from run to run; the seeds are made afresh.
    found=$build/found
    [ "${FUZZ_TARGET:-fat}" = flux ] && found=$build/found-flux
    mkdir -p "$found"
    "$fuzzer" "${options[@]}" -max_total_time="$seconds" -print_final_stats=1 "$found" "$corpus"
    ;;
  *)
    echo "usage: run_fat_fuzzer.sh replay|fuzz BUILD_DIR [SECONDS]" >&2
    exit 2
    ;;
esac
