// The containers read defensively: headers and tables cut or lying, tracks past the end, streams
// cut anywhere, a track of noise, no index pulse, HFE v3's opcodes. Each gives an unusable file
// (a general failure), or tracks with what could be read of them, never a crash or a hang.

#include <gtest/gtest.h>

#include <random>

#include "drive/drive_error.h"
#include "drive/flux/capture_bytes.h"
#include "drive/flux/flux_medium.h"
#include "drive/flux/hfe_capture.h"
#include "drive/flux/kryoflux_stream.h"
#include "drive/flux/scp_capture.h"
#include "drive/flux/track_decoder.h"
#include "flux_encoder.h"

namespace diskcat::drive::flux {
namespace {

using flux_testing::DisketteShape;
using flux_testing::Bytes;
using flux_testing::FluxOptions;
using flux_testing::RandomImage;

const std::string& Raw360() {
  static const std::string raw = RandomImage(360 * 1024, 360);
  return raw;
}
const DisketteShape kShape360 = flux_testing::ShapeOfImage(360 * 1024);

FluxTrack TrackOf(const std::vector<std::vector<double>>& revolutions) {
  FluxTrack track;
  for (const auto& revolution : revolutions) {
    std::vector<std::uint32_t> intervals;
    for (const double ns : revolution) intervals.push_back(static_cast<std::uint32_t>(ns + 0.5));
    track.AddRevolution(intervals);
  }
  return track;
}

std::size_t GoodSectors(const TrackSectors& found) {
  return static_cast<std::size_t>(std::count_if(found.sectors().begin(), found.sectors().end(), [](const FoundSector& s) { return s.good; }));
}

bool FailsGenerally(const std::function<void()>& open) {
  try {
    open();
  } catch (const DriveError& error) {
    return error.fault() == DriveFault::kGeneralFailure;
  }
  return false;
}

TEST(CaptureParsersTest, UnusableHeadersAreAGeneralFailure) {
  const std::string scp = flux_testing::WriteScp(Raw360(), kShape360, {});
  const std::string hfe = flux_testing::WriteHfe(Raw360(), kShape360, {}, 1);
  std::string no_revolutions = scp, no_tracks = scp.substr(0, 0x10) + std::string(168 * 4, '\0');
  no_revolutions[5] = 0;
  std::string eight_bit_cells = scp;
  eight_bit_cells[9] = 8;
  std::string no_sides = hfe, no_rate = hfe;
  no_sides[10] = 0;
  no_rate[12] = no_rate[13] = 0;
  const struct {
    const char* title;
    std::string bytes;
    bool hfe;
  } cases[] = {
      {"SCP cut inside its header", scp.substr(0, 12), false},
      {"SCP of no revolutions", no_revolutions, false},
      {"SCP of 8-bit cells", eight_bit_cells, false},
      {"SCP without tracks", no_tracks, false},
      {"HFE cut inside its header", hfe.substr(0, 20), true},
      {"HFE of no sides", no_sides, true},
      {"HFE of no bit rate", no_rate, true},
      {"HFE cut before its track table", hfe.substr(0, 600), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    EXPECT_TRUE(FailsGenerally([&] {
      auto bytes = CaptureFromMemory(Bytes(c.bytes));
      if (c.hfe) {
        OpenHfe(std::move(bytes));
      } else {
        FluxMedium medium(OpenScp(std::move(bytes)));
      }
    }));
  }
}

// Cut anywhere after its header, a capture still reads every track before the cut.
TEST(CaptureParsersTest, ACutFileKeepsTheTracksBeforeTheCut) {
  FluxOptions options;
  options.revolutions = 2;
  for (const int version : {0, 1, 3}) {
    const std::string file = version == 0 ? flux_testing::WriteScp(Raw360(), kShape360, options)
                                          : flux_testing::WriteHfe(Raw360(), kShape360, options, version);
    SCOPED_TRACE(version);
    FluxMedium medium(version == 0 ? OpenScp(CaptureFromMemory(Bytes(file.substr(0, file.size() / 2))))
                                   : OpenHfe(CaptureFromMemory(Bytes(file.substr(0, file.size() / 2)))));
    EXPECT_EQ(medium.Read(0, 9 * 512), std::vector<std::uint8_t>(Raw360().begin(), Raw360().begin() + 9 * 512));
    std::size_t good = 0, not_found = 0;
    for (std::uint64_t at = 0; at < Raw360().size(); at += 512) {
      try {
        medium.Read(at, 512);
        ++good;
      } catch (const DriveError& error) {
        EXPECT_EQ(error.fault(), DriveFault::kSectorNotFound);
        ++not_found;
      }
    }
    EXPECT_GT(good, 250u);
    EXPECT_GT(not_found, 250u);
  }
}

TEST(CaptureParsersTest, AStreamCutAnywhereGivesTheFluxBeforeTheCut) {
  const std::vector<std::vector<double>> revolutions = flux_testing::TrackFlux(Raw360(), kShape360, 0, 0, {});
  const std::string stream = flux_testing::KryoFluxStream(revolutions);
  std::size_t previous = 0;
  for (std::size_t cut = 0; cut <= stream.size(); cut += 997) {
    const FluxTrack track = ReadKryoFluxStream(Bytes(stream.substr(0, cut)));
    EXPECT_GE(track.intervals_ns.size(), previous);
    previous = track.intervals_ns.size();
  }
  const FluxTrack whole = ReadKryoFluxStream(Bytes(stream));
  EXPECT_EQ(whole.revolution_ends.size(), revolutions.size());
  EXPECT_EQ(whole.intervals_ns.size(), revolutions[0].size() + revolutions[1].size() + revolutions[2].size());
}

// Decoding runs on across revolutions: neither a revolution of noise nor a capture without any
// index pulse loses a sector.
TEST(CaptureParsersTest, NoiseAndMissingIndexPulsesLoseNoSector) {
  std::vector<std::vector<double>> revolutions = flux_testing::TrackFlux(Raw360(), kShape360, 1, 0, {});
  std::mt19937 random(1);
  std::uniform_real_distribution<double> noise(300, 20000);
  for (double& interval : revolutions[0]) interval = noise(random);
  const CellTiming timing{Encoding::kMfm, 2000};
  EXPECT_EQ(GoodSectors(DecodeTrack(TrackOf(revolutions), timing)), 9u);
  const FluxTrack unindexed = ReadKryoFluxStream(Bytes(flux_testing::KryoFluxStream(revolutions, false)));
  EXPECT_EQ(unindexed.revolution_ends.size(), 1u);
  EXPECT_EQ(GoodSectors(DecodeTrack(unindexed, timing)), 9u);
  // Nothing but noise: no sector, and no timing to read it by.
  for (auto& revolution : revolutions) {
    for (double& interval : revolution) interval = noise(random);
  }
  EXPECT_EQ(DecodeTrack(TrackOf(revolutions), timing).sectors().size(), 0u);
}

// More flux than any track holds is cut at the limits, however much the file claims.
TEST(CaptureParsersTest, ClaimedLengthsAreBoundedByTheLimits) {
  std::string scp = flux_testing::WriteScp(Raw360(), kShape360, {});
  const std::uint32_t track0 = static_cast<std::uint8_t>(scp[0x10]) | static_cast<std::uint8_t>(scp[0x11]) << 8 |
                               static_cast<std::uint8_t>(scp[0x12]) << 16 | static_cast<std::uint8_t>(scp[0x13]) << 24;
  for (int i = 0; i < 4; ++i) scp[track0 + 8 + i] = '\xFF';  // the first revolution's transitions
  auto capture = OpenScp(CaptureFromMemory(Bytes(scp)));
  const FluxTrack track = capture->ReadTrack(0, 0);
  EXPECT_LE(track.intervals_ns.size(), kMaxTrackTransitions);
  // A stream of nothing but overflow blocks: no flux at all.
  EXPECT_TRUE(ReadKryoFluxStream(std::vector<std::uint8_t>(1 << 20, 0x0B)).Empty());
  // A stream of the shortest flux blocks stops at the limit.
  EXPECT_EQ(ReadKryoFluxStream(std::vector<std::uint8_t>(kMaxTrackTransitions + 1000, 0x20)).intervals_ns.size(), kMaxTrackTransitions);
}

// HFE v3: a weak byte (opcode F4h) inside a sector's data makes it fail; the index and no-op
// opcodes the encoder puts in every track change nothing.
TEST(CaptureParsersTest, HfeOpcodesAreFollowed) {
  const std::string raw = RandomImage(1440 * 1024, 14);
  const DisketteShape shape = flux_testing::ShapeOfImage(raw.size());
  const std::string file = flux_testing::WriteHfe(raw, shape, {}, 3);
  // Side 0's byte i of the first track (at block 2); byte 3100 lies in the third sector's data.
  auto side0 = [](std::size_t i) { return 1024 + i / 256 * 512 + i % 256; };
  std::string weak = file;
  weak[side0(3100)] = '\xF4';
  FluxMedium medium(OpenHfe(CaptureFromMemory(Bytes(weak))));
  EXPECT_NO_THROW(medium.Read(512, 512));
  try {
    medium.Read(1024, 512);
    ADD_FAILURE() << "the weak sector read";
  } catch (const DriveError& error) {
    EXPECT_EQ(error.fault(), DriveFault::kDataError);
  }
  EXPECT_NO_THROW(medium.Read(1536, 512));
}

}  // namespace
}  // namespace diskcat::drive::flux
