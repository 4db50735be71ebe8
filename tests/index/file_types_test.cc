/*
 * Sends samples to a FileTyper in batches, Submit for each sample and Collect for the batch, and
 * checks that the types come back in the order of the samples. The expected types come from
 * calling libmagic directly in the test's own process, so no wording of libmagic's is fixed here.
 */
#include "index/file_types.h"

#include <gtest/gtest.h>

#include "index/file_types_protocol.h"

namespace diskcat::index {
namespace {

std::vector<std::uint8_t> ByteVector(std::string_view text) { return {text.begin(), text.end()}; }

// What libmagic says of `sample` in this process: the samples here are harmless.
std::optional<std::string> TypeHere(const std::vector<std::uint8_t>& sample) {
  magic_t cookie = OpenMagic();
  const char* type = cookie != nullptr ? magic_buffer(cookie, sample.data(), sample.size()) : nullptr;
  // The text returned belongs to the cookie, so it is copied before magic_close frees it.
  std::optional<std::string> told = type != nullptr ? std::optional<std::string>(type) : std::nullopt;
  if (cookie != nullptr) magic_close(cookie);
  return told;
}

TEST(FileTypesTest, BatchAfterBatchEachSampleGetsItsTypeInOrder) {
  std::vector<std::vector<std::uint8_t>> kinds = {ByteVector("@ECHO OFF\r\nPATH C:\\DOS\r\n"), ByteVector("GIF89a\x20\x00\x20\x00"),
                                                  std::vector<std::uint8_t>(kTypeSampleBytes, 0)};
  kinds.push_back(ByteVector(std::string(kTypeSampleBytes, 'a')));
  std::vector<std::optional<std::string>> expected_kinds;
  for (const std::vector<std::uint8_t>& kind : kinds) expected_kinds.push_back(TypeHere(kind));
  // If libmagic did not work at all, both sides could be without types and still agree; this rules
  // that out.
  ASSERT_TRUE(expected_kinds[0].has_value());

  const std::unique_ptr<FileTyper> typer = MakeConfinedMagic(2);
  // More samples than a pipe holds, in a different order each batch.
  for (std::size_t batch = 0; batch < 2; ++batch) {
    std::vector<std::optional<std::string>> expected;
    for (std::size_t i = 0; i < 61; ++i) {
      // With four kinds, batch 0 runs 0, 1, 2, 3 and batch 1 runs 0, 2, 0, 2.
      const std::size_t kind = (i * (batch + 1)) % kinds.size();
      typer->Submit(kinds[kind]);
      expected.push_back(expected_kinds[kind]);
    }
    EXPECT_EQ(typer->Collect(), expected) << "batch " << batch;
  }
}

TEST(FileTypesTest, ABatchOfNoSamplesHasNoTypes) {
  const std::unique_ptr<FileTyper> typer = MakeConfinedMagic(1);
  EXPECT_TRUE(typer->Collect().empty());
  typer->Submit(ByteVector("hello\n"));
  EXPECT_EQ(typer->Collect().size(), 1u);
  // Types once collected are not given again.
  EXPECT_TRUE(typer->Collect().empty());
}

}  // namespace
}  // namespace diskcat::index
