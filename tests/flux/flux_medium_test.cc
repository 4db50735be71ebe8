// The flux medium against the raw image it was encoded from: every sector as written, the faulty
// ones failing exactly as made, the geometry from the ID fields, the timing found from the flux,
// and only the tracks a read needs decoded.

#include "drive/flux/flux_medium.h"

#include <gtest/gtest.h>

#include <map>
#include <random>

#include "drive/drive_error.h"
#include "drive/flux/capture_bytes.h"
#include "drive/flux/hfe_capture.h"
#include "drive/flux/kryoflux_set.h"
#include "drive/flux/scp_capture.h"
#include "flux_encoder.h"

namespace diskcat::drive::flux {
namespace {

using flux_testing::DisketteShape;
using flux_testing::Fault;
using flux_testing::FaultKind;
using flux_testing::Bytes;
using flux_testing::FluxOptions;
using flux_testing::RandomImage;

// The sectors that do not read as written, by index, with what reading them gives.
std::map<std::uint64_t, std::string> Damage(Medium& medium, const std::string& raw) {
  // Sectors are read one at a time, so a failure in one is recorded against it alone and the sweep
  // goes on. The key is the byte offset over 512: offset 8704 is sector 17. The sweep runs to the
  // raw image's size, not to what the medium reports.
  std::map<std::uint64_t, std::string> damage;
  for (std::uint64_t at = 0; at < raw.size(); at += 512) {
    try {
      const std::vector<std::uint8_t> read = medium.Read(at, 512);
      if (std::string(read.begin(), read.end()) != raw.substr(at, 512)) damage[at / 512] = "different bytes";
    } catch (const DriveError& error) {
      // The error's full text is kept, so the tests tell a CRC failure from a sector never found
      // by comparing strings.
      damage[at / 512] = error.what();
    }
  }
  return damage;
}

// Encodes a set in memory, one stream per cylinder and side, as pairs of member name and bytes. An
// entry of left_out is (cylinder, head) and gets no member at all, as when a file is lost from the
// set.
std::unique_ptr<FluxCapture> KryoFluxSet(const std::string& raw, const DisketteShape& shape, const FluxOptions& options,
                                          const std::vector<std::pair<unsigned, unsigned>>& left_out = {}) {
  std::vector<std::pair<std::string, std::vector<std::uint8_t>>> members;
  for (unsigned c = 0; c < shape.cylinders; ++c) {
    for (unsigned h = 0; h < shape.heads; ++h) {
      if (std::find(left_out.begin(), left_out.end(), std::pair(c, h)) != left_out.end()) continue;
      char name[64];
      std::snprintf(name, sizeof name, "disk/track%02u.%u.raw", c, h);
      members.emplace_back(name, Bytes(flux_testing::KryoFluxStream(flux_testing::TrackFlux(raw, shape, c, h, options))));
    }
  }
  return KryoFluxFromMembers(std::move(members));
}

constexpr const char* kDataError = "Data error reading drive A";
constexpr const char* kNotFound = "Sector not found reading drive A";

TEST(FluxMediumTest, TheDamagedSectorsAreExactlyThoseMade) {
  const std::string raw = RandomImage(720 * 1024, 7);
  const DisketteShape shape = flux_testing::ShapeOfImage(raw.size());
  FluxOptions options;
  options.revolutions = 3;
  // The three disturbances act together: transitions move by up to 300 ns either way, the slow
  // spindle makes every interval about 2% longer (1 / 0.98), and the first revolution starts
  // half-way round the track.
  options.jitter_ns = 300;
  options.speed = 0.98;
  options.index_shift = 0.5;
  // Sector index = (cylinder * 2 + head) * 9 + number - 1.
  options.faults = {{FaultKind::kWeak, 0, 0, 3},  {FaultKind::kBad, 0, 1, 9},     {FaultKind::kMissing, 5, 1, 4},
                    {FaultKind::kWeak, 79, 1, 9}, {FaultKind::kBad, 40, 0, 1},    {FaultKind::kMissing, 79, 1, 1}};
  // The weak sectors, 2 and 1439, are absent because a later revolution gives them good. Of the
  // others, cylinder 0, head 1, sector 9 is (0 * 2 + 1) * 9 + 9 - 1 = 17, and cylinder 5, head 1,
  // sector 4 is 102. A bad CRC and a missing ID must give different errors.
  const std::map<std::uint64_t, std::string> expected = {
      {17, kDataError}, {(5 * 2 + 1) * 9 + 3, kNotFound}, {40 * 2 * 9, kDataError}, {(79 * 2 + 1) * 9, kNotFound}};
  {
    SCOPED_TRACE("SCP");
    FluxMedium medium(OpenScp(CaptureFromMemory(Bytes(flux_testing::WriteScp(raw, shape, options)))));
    EXPECT_EQ(Damage(medium, raw), expected);
  }
  {
    SCOPED_TRACE("KryoFlux");
    FluxMedium medium(KryoFluxSet(raw, shape, options));
    EXPECT_EQ(Damage(medium, raw), expected);
  }
}

TEST(FluxMediumTest, TheGeometryComesFromTheIdFields) {
  struct Case {
    const char* title;
    std::size_t kilobytes;
    int container;  // 0 SCP, 1 HFE v1, 2 HFE v3, 3 KryoFlux
    double index_shift = 0;  // where the first revolution starts: inside the last sector, for some
  };
  const Case cases[] = {{"160 KB SCP", 160, 0},           {"180 KB HFE", 180, 1},
                        {"320 KB KryoFlux", 320, 3},      {"360 KB HFE v3", 360, 2},
                        {"1.2 MB SCP", 1200, 0, 0.89},    {"1.44 MB KryoFlux", 1440, 3, 0.93},
                        {"1.44 MB HFE v1", 1440, 1, 0.93}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    const std::string raw = RandomImage(c.kilobytes * 1024, static_cast<unsigned>(c.kilobytes));
    const DisketteShape shape = flux_testing::ShapeOfImage(raw.size());
    FluxOptions options;
    options.revolutions = 2;
    options.index_shift = c.index_shift;
    std::unique_ptr<FluxCapture> capture;
    if (c.container == 0) capture = OpenScp(CaptureFromMemory(Bytes(flux_testing::WriteScp(raw, shape, options))));
    if (c.container == 1 || c.container == 2) {
      capture = OpenHfe(CaptureFromMemory(Bytes(flux_testing::WriteHfe(raw, shape, options, c.container == 1 ? 1 : 3))));
    }
    if (c.container == 3) capture = KryoFluxSet(raw, shape, options);
    FluxMedium medium(std::move(capture));
    EXPECT_EQ(medium.geometry().sectors_per_track, shape.sectors);
    EXPECT_EQ(medium.geometry().heads, shape.heads);
    EXPECT_EQ(medium.geometry().cylinders, shape.cylinders);
    EXPECT_EQ(medium.Size(), raw.size());
    EXPECT_EQ(Damage(medium, raw), (std::map<std::uint64_t, std::string>{}));
  }
}

TEST(FluxMediumTest, ASingleDensityDisketteReadsInFm) {
  // An image of 40 * 5 * 512 = 102400 bytes is below the sizes ShapeOfImage covers, so the shape
  // is given by hand: 40 cylinders, one head, five sectors, 125 kbit/s, 300 rpm, FM and a gap3 of
  // 27.
  DisketteShape shape{40, 1, 5, 125, 300, flux_testing::Density::kFm, 27};
  const std::string raw = RandomImage(40 * 5 * 512, 3);
  FluxOptions options;
  options.jitter_ns = 400;
  options.faults = {{FaultKind::kBad, 2, 0, 2}};
  FluxMedium medium(OpenScp(CaptureFromMemory(Bytes(flux_testing::WriteScp(raw, shape, options)))));
  EXPECT_EQ(medium.geometry().timing.encoding, Encoding::kFm);
  EXPECT_EQ(medium.geometry().sectors_per_track, 5u);
  // With one head the index is cylinder * 5 + number - 1, so cylinder 2, sector 2 is 11.
  EXPECT_EQ(Damage(medium, raw), (std::map<std::uint64_t, std::string>{{11, kDataError}}));
}

// A 40-cylinder diskette captured in an 80-cylinder drive, stepping once per cylinder: every
// second track is the one before seen again.
TEST(FluxMediumTest, ACaptureSteppingTwicePerCylinderIsReadByItsIds) {
  const std::string raw = RandomImage(360 * 1024, 11);
  const DisketteShape shape = flux_testing::ShapeOfImage(raw.size());
  std::vector<std::pair<std::string, std::vector<std::uint8_t>>> members;
  for (unsigned track = 0; track < 80; ++track) {
    for (unsigned h = 0; h < 2; ++h) {
      char name[64];
      std::snprintf(name, sizeof name, "track%02u.%u.raw", track, h);
      // Tracks 0 and 1 both carry cylinder 0, tracks 2 and 3 carry cylinder 1, and so on to 39, so
      // from track 1 on the IDs disagree with the track number in the member's name.
      members.emplace_back(name, Bytes(flux_testing::KryoFluxStream(flux_testing::TrackFlux(raw, shape, track / 2, h, {}))));
    }
  }
  FluxMedium medium(KryoFluxFromMembers(std::move(members)));
  EXPECT_EQ(medium.geometry().step, 2u);
  EXPECT_EQ(medium.Size(), raw.size());
  EXPECT_EQ(Damage(medium, raw), (std::map<std::uint64_t, std::string>{}));
}

// Tracks missing from a KryoFlux set are sectors not found, nothing more.
TEST(FluxMediumTest, TracksMissingFromASetAreSectorsNotFound) {
  const std::string raw = RandomImage(360 * 1024, 5);
  const DisketteShape shape = flux_testing::ShapeOfImage(raw.size());
  // Cylinder 39 is the last, and its side 1 stays in the set, so the capture still reaches the
  // full 40 cylinders.
  FluxMedium medium(KryoFluxSet(raw, shape, {}, {{3, 1}, {39, 0}}));
  std::map<std::uint64_t, std::string> expected;
  // Sectors 63 to 71 and 702 to 710: a whole track of nine for each stream left out.
  for (unsigned n = 0; n < 9; ++n) {
    expected[(3 * 2 + 1) * 9 + n] = kNotFound;
    expected[39 * 2 * 9 + n] = kNotFound;
  }
  EXPECT_EQ(Damage(medium, raw), expected);
}

// Logs the revolutions the medium asks its capture for.
struct Asked {
  unsigned cylinder, head;
  std::size_t revolution;
  bool operator==(const Asked&) const = default;
};

// Passes every call on to the capture it owns, noting each revolution before it is read, so a read
// that fails is logged too. The log is held by reference and must outlive the medium that owns
// this capture; the test declares it first, so it is destroyed last.
class LoggingCapture : public FluxCapture {
 public:
  LoggingCapture(std::unique_ptr<FluxCapture> inner, std::vector<Asked>& log) : inner_(std::move(inner)), log_(log) {}
  unsigned Cylinders() const override { return inner_->Cylinders(); }
  unsigned Heads() const override { return inner_->Heads(); }
  bool ReadRevolution(unsigned cylinder, unsigned head, std::size_t revolution, std::vector<std::uint32_t>& out) override {
    log_.push_back({cylinder, head, revolution});
    return inner_->ReadRevolution(cylinder, head, revolution, out);
  }

 private:
  std::unique_ptr<FluxCapture> inner_;
  std::vector<Asked>& log_;
};

TEST(FluxMediumTest, OnlyTheTracksReadAreDecodedAndOnlyAsFarAsNeeded) {
  const std::string raw = RandomImage(1440 * 1024, 9);
  const DisketteShape shape = flux_testing::ShapeOfImage(raw.size());
  FluxOptions options;
  options.revolutions = 5;
  options.faults = {{FaultKind::kWeak, 60, 0, 4}};
  std::vector<Asked> log;
  FluxMedium medium(std::make_unique<LoggingCapture>(OpenScp(CaptureFromMemory(Bytes(flux_testing::WriteScp(raw, shape, options)))), log));
  // Opening reads the first cylinder for the geometry, each side's first revolution.
  const std::vector<Asked> opening = {{0, 0, 0}, {0, 1, 0}};
  EXPECT_EQ(log, opening);
  medium.Read(0, 36 * 512);
  EXPECT_EQ(log, opening) << "those two again, from what they decoded";
  // A clean track: its first revolution has every sector.
  medium.Read((50 * 2 + 1) * 18 * 512 + 100, 10);
  // The ten bytes asked for lie in sector 1 of cylinder 50, side 1; side 0 of that cylinder is not
  // touched.
  EXPECT_EQ(log.back(), (Asked{50, 1, 0}));
  EXPECT_EQ(log.size(), opening.size() + 1);
  // A weak sector: the second revolution too.
  medium.Read(60 * 2 * 18 * 512, 512);
  // The read is for sector 1, but the weak one is sector 4: a sector not asked for still brings in
  // the next revolution, because the track is decoded as a whole. Two entries are added,
  // revolutions 0 and 1; the other three of the five are left alone.
  EXPECT_EQ(log.back(), (Asked{60, 0, 1}));
  EXPECT_EQ(log.size(), opening.size() + 3);
}

}  // namespace
}  // namespace diskcat::drive::flux
