/*
 * Turns the bytes of one device stream into intervals in nanoseconds, cut into revolutions at the
 * index pulses. Parse walks the blocks once and gathers raw tick counts, the stream position of
 * each flux and the index positions; ReadKryoFluxStream then scales and splits them. Since both
 * wait until the walk is done, an index block may stand before or after the flux it names, and one
 * sample clock holds for the whole track.
 */
#include "drive/flux/kryoflux_stream.h"

#include <algorithm>
#include <charconv>
#include <string_view>

#include "drive/flux/byte_fields.h"

namespace diskcat::drive::flux {
namespace {

constexpr std::uint8_t kLastFlux2 = 0x07, kNop1 = 0x08, kNop2 = 0x09, kNop3 = 0x0A, kOverflow = 0x0B, kFlux3 = 0x0C,
                       kOutOfBand = 0x0D;
constexpr std::uint8_t kStreamInfo = 0x01, kIndex = 0x02, kStreamEnd = 0x03, kInfoText = 0x04, kFileEnd = 0x0D;
// The device's sample clock (18.432 MHz * 73 / 14 / 4), unless its text says otherwise.
constexpr double kDefaultSampleHz = 18432000.0 * 73 / 14 / 4;

// The sample clock a text block names ("sck=24027428.5714285"), if it names a plausible one.
void TakeSampleClock(std::string_view text, double& sample_hz) {
  // from_chars stops at the first character that is no part of the number, so text after the value
  // does not matter. Without a plausible value the clock stays as it was.
  const std::size_t at = text.find("sck=");
  if (at == std::string_view::npos) return;
  const std::string_view value = text.substr(at + 4);
  double hz = 0;
  const auto parsed = std::from_chars(value.data(), value.data() + value.size(), hz);
  if (parsed.ec == std::errc() && hz > 1e6 && hz < 1e9) sample_hz = hz;
}

struct Parsed {
  std::vector<std::uint32_t> ticks;             // each flux
  std::vector<std::uint32_t> flux_positions;    // the stream position each flux starts at
  std::vector<std::uint32_t> index_positions;   // the stream positions of the index pulses
  double sample_hz = kDefaultSampleHz;
};

Parsed Parse(std::span<const std::uint8_t> s) {
  Parsed out;
  std::uint64_t overflow = 0, position = 0, flux_start = 0;
  bool in_flux = false;
  auto flux = [&](std::uint64_t value) {
    out.ticks.push_back(static_cast<std::uint32_t>(std::min<std::uint64_t>(overflow + value, UINT32_MAX)));
    out.flux_positions.push_back(static_cast<std::uint32_t>(in_flux ? flux_start : position));
    overflow = 0;
    in_flux = false;
  };
  std::size_t at = 0;
  while (at < s.size() && out.ticks.size() < kMaxTrackTransitions) {
    const std::uint8_t block = s[at];
    const std::size_t left = s.size() - at;
    // Until an overflow block sets in_flux the start follows the position; from then on it stays
    // at the first overflow block. The bytes 0Bh 0Bh 00h 10h at position 40 give one flux of 2 *
    // 65536 + 16 = 131088 ticks that starts at 40.
    if (!in_flux) flux_start = position;
    std::size_t length = 1;
    if (block <= kLastFlux2) {
      if (left < 2) break;
      flux((std::uint64_t{block} << 8) | s[at + 1]);
      length = 2;
    } else if (block == kNop1 || block == kNop2 || block == kNop3) {
      length = block - kNop1 + 1u;
    } else if (block == kOverflow) {
      overflow = std::min<std::uint64_t>(overflow + 0x10000, UINT32_MAX);
      in_flux = true;
    } else if (block == kFlux3) {
      if (left < 3) break;
      flux((std::uint64_t{s[at + 1]} << 8) | s[at + 2]);
      length = 3;
    } else if (block == kOutOfBand) {
      if (left < 4) break;
      const std::uint8_t type = s[at + 1];
      if (type == kFileEnd) break;
      const std::size_t size = Le16(s, at + 2);
      if (left - 4 < size) break;
      const std::span<const std::uint8_t> payload = s.subspan(at + 4, size);
      if (type == kIndex && size >= 4) out.index_positions.push_back(Le32(payload, 0));
      if (type == kInfoText) TakeSampleClock(std::string_view(reinterpret_cast<const char*>(payload.data()), size), out.sample_hz);
      if (type == kStreamEnd) break;
      at += 4 + size;
      continue;  // out of band: no stream position
    } else {
      flux(block);
    }
    // Only a no-op block can be longer than what is left here: the longer flux blocks were checked
    // before their bytes were read.
    if (left < length) break;
    at += length;
    position += length;
  }
  return out;
}

}  // namespace

bool LooksLikeKryoFluxStream(std::span<const std::uint8_t> head) {
  // The device opens every stream with an out-of-band block: its text or stream information.
  return head.size() >= 4 && head[0] == kOutOfBand && (head[1] == kInfoText || head[1] == kStreamInfo) &&
         std::size_t{Le16(head, 2)} < 1024 && head.size() >= 4 + std::size_t{Le16(head, 2)} + 1;
}

FluxTrack ReadKryoFluxStream(std::span<const std::uint8_t> stream) {
  const Parsed parsed = Parse(stream);
  const double tick_ns = 1e9 / parsed.sample_hz;
  FluxTrack track;
  std::vector<std::uint32_t> revolution;
  std::size_t next_index = 0;
  for (std::size_t i = 0; i < parsed.ticks.size(); ++i) {
    // An index pulse fell in the flux that starts at its position: that flux opens a revolution.
    bool opens = false;
    // Index positions are used once each, in the order they came. Several pulses up to the same
    // flux open one revolution, and a pulse ahead of the first flux cuts nothing, as nothing is
    // gathered yet. With flux at 0, 10 and 20 and a pulse at 10, the first revolution holds one
    // flux and the second two.
    while (next_index < parsed.index_positions.size() && parsed.index_positions[next_index] <= parsed.flux_positions[i]) {
      ++next_index;
      opens = true;
    }
    if (opens && !revolution.empty()) {
      if (!track.AddRevolution(revolution)) return track;
      revolution.clear();
    }
    const double ns = static_cast<double>(parsed.ticks[i]) * tick_ns;
    // Adding 0.5 rounds to the nearest nanosecond: 100 ticks of the default clock are 4161.9 ns,
    // kept as 4162.
    revolution.push_back(static_cast<std::uint32_t>(std::min(ns + 0.5, double(UINT32_MAX))));
  }
  if (!revolution.empty()) track.AddRevolution(revolution);
  return track;
}

}  // namespace diskcat::drive::flux
