// The pipeline of a scan against the readers it starts in the sandbox: an archive whose reader
// never answers, and many images that libdsk decodes side by side.

#include "scan/image_pipeline.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "flux_encoder.h"
#include "posix/write_all.h"
#include "support/temp_directory.h"

namespace diskcat::scan {
namespace {

// A reader that never sends a record, as a decoder caught in a loop.
int NeverAnswer(std::span<char* const>) {
  for (;;) ::pause();
}
const posix::SandboxRole kNeverAnsweringReader("test-reader-never-answers", NeverAnswer);

int Shell(const std::string& command) {
  return std::system(("export MTOOLS_SKIP_CHECK=1; (" + command + ") >/dev/null 2>&1").c_str());
}

std::vector<ImageResult> ScanAll(const std::vector<std::string>& paths, unsigned jobs, const ArchiveBudget& archives) {
  ImagePipeline pipeline(ListSources(paths), ListingRules{}, jobs, archives);
  std::vector<ImageResult> results;
  ImageResult result;
  const auto never = std::chrono::steady_clock::now() + std::chrono::hours(1);
  while (pipeline.Next(result, never) == ImagePipeline::Wait::kResult) results.push_back(result);
  return results;
}

class ImagePipelineTest : public testing::InTemporaryDirectory {};

TEST_F(ImagePipelineTest, AnArchiveWhoseReaderNeverAnswersIsDamagedAtItsDeadline) {
  testing::WriteFile("stuck.zip", std::string("PK\x03\x04", 4) + std::string(100, 'x'));
  ArchiveBudget archives;
  archives.reader = &kNeverAnsweringReader;
  archives.waiting = std::chrono::milliseconds(500);
  const std::vector<ImageResult> results = ScanAll({"stuck.zip"}, 2, archives);
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0].outcome, Outcome::kDamaged);
  EXPECT_EQ(results[0].reason, "the archive cannot be read: reading it takes longer than 1 s");
}

// libdsk's decodes start from many threads at once; each one is a program of its own, so none
// waits on a lock another thread held at the fork (as a fork that ran libdsk itself did under the
// sanitizers, until its wall-clock limit killed it).
TEST_F(ImagePipelineTest, ManyCopyQmAndDskImagesDecodedSideBySideAreAllCatalogued) {
  ASSERT_EQ(Shell("mformat -C -f 360 -v PARALLEL -i raw.img ::"), 0);
  ASSERT_EQ(Shell("dsktrans -otype copyqm raw.img one.cqm && dsktrans -otype dsk raw.img one.dsk"), 0);
  testing::MakeDirectory("images");
  for (int n = 0; n < 30; ++n) {
    ASSERT_EQ(Shell("cp one.cqm images/" + std::to_string(n) + ".cqm && cp one.dsk images/" + std::to_string(n) + ".dsk"), 0);
  }
  const std::vector<ImageResult> results = ScanAll({"images"}, 15, ArchiveBudget{});
  ASSERT_EQ(results.size(), 60u);
  for (const ImageResult& result : results) {
    EXPECT_EQ(result.outcome, Outcome::kCatalogued) << result.path << ": " << result.reason;
    EXPECT_EQ(result.name, "PARALLEL") << result.path;
  }
}

// Flux captures in a folder and in a zip: SCP and HFE files, a folder of KryoFlux stream files and
// the same set as members of the zip, each one image listed as the raw image it came from.
TEST_F(ImagePipelineTest, FluxCapturesInFoldersAndArchivesListAsTheirRawImage) {
  ASSERT_EQ(Shell("mformat -C -f 360 -v FLUXSCAN -i raw.img :: && echo hello >hello.txt && mcopy -i raw.img hello.txt ::HELLO.TXT"), 0);
  const std::string raw = testing::FileContent("raw.img");
  const flux_testing::DisketteShape shape = flux_testing::ShapeOfImage(raw.size());
  flux_testing::FluxOptions options;
  options.revolutions = 2;
  options.jitter_ns = 200;
  testing::MakeDirectory("images");
  testing::MakeDirectory("images/streams");
  testing::MakeDirectory("zipped");
  testing::MakeDirectory("zipped/disk");
  testing::WriteFile("images/capture.scp", flux_testing::WriteScp(raw, shape, options));
  testing::WriteFile("images/capture.hfe", flux_testing::WriteHfe(raw, shape, options, 1));
  flux_testing::WriteKryoFlux(raw, shape, options, "images/streams");
  flux_testing::WriteKryoFlux(raw, shape, options, "zipped/disk");
  ASSERT_EQ(Shell("cp images/capture.scp zipped/ && cd zipped && zip -q -r ../images/captures.zip capture.scp disk"), 0);
  ASSERT_EQ(Shell("cp raw.img images/"), 0);
  const std::vector<ImageResult> results = ScanAll({"images"}, 4, ArchiveBudget{});
  ASSERT_EQ(results.size(), 6u);
  const ImageResult* plain = nullptr;
  for (const ImageResult& result : results) {
    if (result.path == "images/raw.img") plain = &result;
  }
  ASSERT_NE(plain, nullptr);
  for (const ImageResult& result : results) {
    SCOPED_TRACE(result.path + (result.member ? " : " + *result.member : ""));
    EXPECT_EQ(result.outcome, Outcome::kCatalogued) << result.reason;
    EXPECT_EQ(result.name, "FLUXSCAN");
    EXPECT_EQ(result.body, plain->body);
  }
}

}  // namespace
}  // namespace diskcat::scan
