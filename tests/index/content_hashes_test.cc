/*
 * Checks ContentHashes against known digests and against itself: data added whole and in pieces
 * must hash alike. Finish both returns the digests and clears the state, so one object serves for
 * several inputs in turn.
 */
#include "index/content_hashes.h"

#include <gtest/gtest.h>

#include <string_view>

namespace diskcat::index {
namespace {

// A view, not a copy: the text must outlive the span.
std::span<const std::uint8_t> Bytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

TEST(ContentHashesTest, TheKnownDigestsOfEmptyAndAbc) {
  const struct {
    std::string_view text;
    const char *crc32, *md5, *sha1, *sha256;
  } cases[] = {
      {"", "00000000", "d41d8cd98f00b204e9800998ecf8427e", "da39a3ee5e6b4b0d3255bfef95601890afd80709",
       "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "352441c2", "900150983cd24fb0d6963f7d28e17f72", "a9993e364706816aba3e25717850c26c9cd0d89d",
       "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
  };
  // One object serves both cases: abc comes out right only if the Finish after the empty text left
  // nothing behind.
  ContentHashes hashes;
  for (const auto& c : cases) {
    hashes.Add(Bytes(c.text));
    const Digests digests = hashes.Finish();
    EXPECT_EQ(digests.crc32, c.crc32) << c.text;
    EXPECT_EQ(digests.md5, c.md5) << c.text;
    EXPECT_EQ(digests.sha1, c.sha1) << c.text;
    EXPECT_EQ(digests.sha256, c.sha256) << c.text;
    EXPECT_EQ(Sha256Of(Bytes(c.text)), c.sha256);
  }
}

TEST(ContentHashesTest, PiecesGiveTheDigestsOfTheWholeAndFinishStartsAfresh) {
  const std::string whole(100000, 'z');
  ContentHashes hashes;
  hashes.Add(Bytes(whole));
  const Digests at_once = hashes.Finish();
  // This makes 24 pieces of 4096 bytes and a last one of 1696, which substr cuts to what is left.
  for (std::size_t at = 0; at < whole.size(); at += 4096) hashes.Add(Bytes(std::string_view(whole).substr(at, 4096)));
  const Digests in_pieces = hashes.Finish();
  EXPECT_EQ(in_pieces.crc32, at_once.crc32);
  EXPECT_EQ(in_pieces.md5, at_once.md5);
  EXPECT_EQ(in_pieces.sha256, at_once.sha256);
  EXPECT_EQ(hashes.Finish().md5, "d41d8cd98f00b204e9800998ecf8427e");
}

}  // namespace
}  // namespace diskcat::index
