// Writes the flux fuzzer's seeds from a raw image: its first cylinders as SCP (with a weak and a
// bad sector, and the index off its place), HFE v1 and v3, and a KryoFlux stream of its first
// track; and a single-density (FM) SCP. Usage: make_flux_seeds IMAGE OUTDIR
// The captures come from the tests' own encoder, the one the decoder's tests use.

#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

#include "flux_encoder.h"

using namespace diskcat::flux_testing;

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: make_flux_seeds IMAGE OUTDIR\n";
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  const std::string raw((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::string out = argv[2];
  DisketteShape shape = ShapeOfImage(raw.size());
  shape.cylinders = 2;  // the boot sector, FATs and root directory; a few tracks keep seeds small
  FluxOptions options;
  options.revolutions = 2;
  options.jitter_ns = 200;
  options.index_shift = 0.3;
  options.faults = {{FaultKind::kWeak, 0, 1, 2}, {FaultKind::kBad, 1, 0, 5}, {FaultKind::kMissing, 1, 1, 3}};
  std::ofstream(out + "/flux.scp", std::ios::binary) << WriteScp(raw, shape, options);
  std::ofstream(out + "/flux-v1.hfe", std::ios::binary) << WriteHfe(raw, shape, options, 1);
  std::ofstream(out + "/flux-v3.hfe", std::ios::binary) << WriteHfe(raw, shape, options, 3);
  std::ofstream(out + "/track00.0.raw", std::ios::binary) << KryoFluxStream(TrackFlux(raw, shape, 0, 0, options));
  const DisketteShape fm{2, 1, 5, 125, 300, Density::kFm, 27};
  std::ofstream(out + "/flux-fm.scp", std::ios::binary) << WriteScp(raw.substr(0, 2 * 5 * 512), fm, options);
  return 0;
}
