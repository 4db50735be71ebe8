#!/usr/bin/env bash
# Builds the FAT reader's fuzzer with clang in its own build directory and runs it for SECONDS
# from a seed corpus of images made here and now with mkfs.fat and mtools.
# Usage: run_fat_fuzzer.sh BUILD_DIR [SECONDS]
set -euo pipefail

build=$1
seconds=${2:-60}
source_dir=$(cd "$(dirname "$0")" && pwd)
generator=()
command -v ninja >/dev/null 2>&1 && generator=(-G Ninja)

cmake -S "$source_dir" -B "$build" "${generator[@]}" -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo >"$build.configure.log" 2>&1 || { cat "$build.configure.log"; exit 1; }
cmake --build "$build" --target fat_reader_fuzzer

export MTOOLS_SKIP_CHECK=1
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

mkfs.fat -C -n "MY DISK" "$images/f12-720.img" 720 >/dev/null
mkfs.fat -C "$images/f12-1440.img" 1440 >/dev/null
mformat -C -i "$images/f12-2880.img" -f 2880 -v BIG ::
mkfs.fat -C -F 16 -n SIXTEEN "$images/f16.img" 20000 >/dev/null
mkfs.fat -C -F 32 -s 1 -n THIRTYTWO "$images/f32.img" 40000 >/dev/null
for image in "$images"/*.img; do populate "$image"; done
seed "$images/f12-720.img" 16384
seed "$images/f12-1440.img" 20480
seed "$images/f12-2880.img" 24576
seed "$images/f16.img" 65536
seed "$images/f32.img" 700000
cp "$images/f12-720.img" "$corpus/whole-720"
printf 'x' >"$corpus/one-byte"

mkdir -p "$build/artifacts"
"$build/fat_reader_fuzzer" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
  -artifact_prefix="$build/artifacts/" "$corpus"
