// The flux medium against the raw image it was encoded from: every sector as written, the faulty
// ones failing as made, the geometry from the ID fields, the timing found from the flux.

#include "drive/flux/flux_medium.h"

#include <gtest/gtest.h>

#include <random>

#include "drive/drive_error.h"
#include "drive/flux/capture_bytes.h"
#include "drive/flux/hfe_capture.h"
#include "drive/flux/scp_capture.h"
#include "flux_encoder.h"

namespace diskcat::drive::flux {
namespace {

using flux_testing::DisketteShape;
using flux_testing::Fault;
using flux_testing::FaultKind;
using flux_testing::FluxOptions;

// A raw image of `kilobytes` whose every sector is told apart by its bytes.
std::string NumberedImage(unsigned kilobytes) {
  std::string raw(std::size_t{kilobytes} * 1024, '\0');
  std::mt19937 random(kilobytes);
  for (char& byte : raw) byte = static_cast<char>(random());
  return raw;
}

std::vector<std::uint8_t> Bytes(const std::string& text) { return std::vector<std::uint8_t>(text.begin(), text.end()); }

// What reading each sector gives: "" when it reads as written, else the fault's message.
std::vector<std::string> SectorOutcomes(Medium& medium, const std::string& raw) {
  std::vector<std::string> outcomes;
  for (std::uint64_t at = 0; at < raw.size(); at += 512) {
    try {
      const std::vector<std::uint8_t> read = medium.Read(at, 512);
      outcomes.push_back(std::string(read.begin(), read.end()) == raw.substr(at, 512) ? "" : "different bytes");
    } catch (const DriveError& error) {
      outcomes.push_back(error.what());
    }
  }
  return outcomes;
}

TEST(FluxMediumTest, EverySectorOfAnScpReadsAsWritten) {
  for (const unsigned kilobytes : {360u, 1440u}) {
    SCOPED_TRACE(kilobytes);
    const std::string raw = NumberedImage(kilobytes);
    const DisketteShape shape = flux_testing::ShapeOfImage(raw.size());
    FluxOptions options;
    options.jitter_ns = 150;
    options.speed = 1.02;
    FluxMedium medium(OpenScp(CaptureFromMemory(Bytes(flux_testing::WriteScp(raw, shape, options)))));
    EXPECT_EQ(medium.Size(), raw.size());
    EXPECT_EQ(medium.geometry().sectors_per_track, shape.sectors);
    const std::vector<std::string> outcomes = SectorOutcomes(medium, raw);
    EXPECT_EQ(std::count(outcomes.begin(), outcomes.end(), ""), static_cast<long>(outcomes.size()));
    for (std::size_t i = 0; i < outcomes.size(); ++i) {
      if (!outcomes[i].empty()) ADD_FAILURE() << "sector " << i << ": " << outcomes[i];
    }
  }
}

}  // namespace
}  // namespace diskcat::drive::flux
