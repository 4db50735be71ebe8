// Writes a raw diskette image as a flux capture, for the benchmarks, with the tests' own encoder:
// make-flux-capture RAW OUT.scp REVOLUTIONS (jitter of a real drive, spindle 1% slow).

#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

#include "flux_encoder.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::cerr << "usage: make-flux-capture RAW OUT.scp REVOLUTIONS\n";
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  const std::string raw((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  diskcat::flux_testing::FluxOptions options;
  options.revolutions = static_cast<unsigned>(std::stoul(argv[3]));
  options.jitter_ns = 100;
  options.speed = 0.99;
  std::ofstream(argv[2], std::ios::binary)
      << diskcat::flux_testing::WriteScp(raw, diskcat::flux_testing::ShapeOfImage(raw.size()), options);
  return 0;
}
