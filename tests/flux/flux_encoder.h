#pragma once
// The tests' own diskette writer: lays a raw image's sectors out as an IBM PC track (MFM or FM,
// gaps, sync, ID and data fields with their CRCs), turns the cells into flux as a drive would
// read them (timing jitter, a spindle off speed, an index pulse elsewhere, faults in chosen
// revolutions), and writes SuperCard Pro, HxC (v1, v3) and KryoFlux stream files of it. Written
// from the formats' public descriptions, apart from the decoder, so that a mistake in one is not
// hidden by the same mistake in the other.

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace diskcat::flux_testing {

// A raw image of `bytes` whose every sector is told apart by its bytes.
inline std::string RandomImage(std::size_t bytes, unsigned seed) {
  std::string raw(bytes, '\0');
  std::mt19937 random(seed);
  for (char& byte : raw) byte = static_cast<char>(random());
  return raw;
}

inline std::vector<std::uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

enum class Density { kMfm, kFm };

struct DisketteShape {
  unsigned cylinders = 80;
  unsigned heads = 2;
  unsigned sectors = 18;
  unsigned data_kbit = 500;  // data bits per second: 250, 300 or 500 (FM: 125 or 250)
  unsigned rpm = 300;
  Density density = Density::kMfm;
  unsigned gap3 = 84;
};

// The usual shape of a raw image of `bytes` (160 KB to 1.44 MB).
DisketteShape ShapeOfImage(std::uint64_t bytes);

enum class FaultKind {
  kWeak,     // the data fails its CRC in the first revolution only
  kBad,      // the data fails its CRC in every revolution
  kMissing,  // the sector's ID and data are not on the track
};

struct Fault {
  FaultKind kind;
  unsigned cylinder, head, sector;  // sector numbered from 1
};

struct FluxOptions {
  unsigned revolutions = 3;
  double jitter_ns = 0;         // each transition moved by up to this much either way
  double speed = 1.0;           // 1.02: the spindle 2% fast (every interval 2% shorter)
  double index_shift = 0;       // the index pulse this fraction of a revolution later
  std::vector<Fault> faults;
  std::uint32_t seed = 1;
};

// One track as cells (1 = a flux transition), the first cell at the index pulse.
std::vector<std::uint8_t> TrackCells(const std::string& raw, const DisketteShape& shape, unsigned cylinder,
                                     unsigned head, const std::vector<Fault>& faults, unsigned revolution);

// Each revolution of a track as the intervals between transitions, in nanoseconds.
std::vector<std::vector<double>> TrackFlux(const std::string& raw, const DisketteShape& shape, unsigned cylinder,
                                           unsigned head, const FluxOptions& options);

std::string WriteScp(const std::string& raw, const DisketteShape& shape, const FluxOptions& options);
// `version` 1 or 3; one revolution, so only faults in every revolution show.
std::string WriteHfe(const std::string& raw, const DisketteShape& shape, const FluxOptions& options, int version);
// One stream file per track and side, written into `folder` as trackCC.H.raw.
void WriteKryoFlux(const std::string& raw, const DisketteShape& shape, const FluxOptions& options,
                   const std::string& folder);
std::string KryoFluxStream(const std::vector<std::vector<double>>& revolutions, bool with_index = true);

}  // namespace diskcat::flux_testing
