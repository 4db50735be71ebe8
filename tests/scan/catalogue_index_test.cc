/*
 * Checks how a CatalogueIndex chooses new names and recognises blocks it already holds. Names and
 * blocks are added first and queried afterwards; FreeName only proposes a name, which stays free
 * until AddName takes it. A duplicate needs an equal body digest and a stored name that is either
 * the same or a rename of the name asked for.
 */
#include "scan/catalogue_index.h"

#include "scan/body_digest.h"

#include <gtest/gtest.h>

namespace diskcat::scan {
namespace {

std::string Digest(std::string_view body) {
  return BodyDigestOf(body);
}

TEST(CatalogueIndexTest, ARenameIsTheFirstFreeNameOfAtMostElevenCharacters) {
  CatalogueIndex index;
  index.AddName("GAMES");
  index.AddName("GAMES~2");
  index.AddName("LONGERNAME1");
  EXPECT_EQ(index.FreeName("GAMES"), "GAMES~3");
  // The suffix takes its room from the name: "~2" leaves 9 of the 11 characters, so LONGERNAME1 is
  // cut to LONGERNAM.
  EXPECT_EQ(index.FreeName("LONGERNAME1"), "LONGERNAM~2");
  EXPECT_EQ(index.FreeName(""), "~2");
  for (int n = 2; n < 10; ++n) index.AddName("ABCDEFGHI~" + std::to_string(n));
  // With ~2 to ~9 taken, the suffix "~10" needs three characters and the base shrinks from 9 to 8.
  EXPECT_EQ(index.FreeName("ABCDEFGHIJK"), "ABCDEFGH~10");
}

TEST(CatalogueIndexTest, AFreeNameStaysTheFirstFreeOneAsNamesAreTaken) {
  CatalogueIndex index;
  index.AddName("DISK");
  EXPECT_EQ(index.FreeName("DISK"), "DISK~2");
  EXPECT_EQ(index.FreeName("DISK"), "DISK~2") << "asked again before it is taken";
  index.AddName("DISK~2");
  // Taking ~4 out of turn leaves a gap at ~3. The search must fill the gap first and then pass
  // over ~4 to reach ~5.
  index.AddName("DISK~4");
  EXPECT_EQ(index.FreeName("DISK"), "DISK~3");
  index.AddName("DISK~3");
  EXPECT_EQ(index.FreeName("DISK"), "DISK~5");
  // Another name that shortens to the same base meets the renames taken for the first.
  EXPECT_EQ(index.FreeName("DISKETTE123"), "DISKETTE1~2");
  for (int n = 2; n < 10; ++n) index.AddName("DISKETTE1~" + std::to_string(n));
  EXPECT_EQ(index.FreeName("DISKETTE123"), "DISKETTE~10");
  EXPECT_EQ(index.FreeName("DISKETTE199"), "DISKETTE~10");
}

TEST(CatalogueIndexTest, TheSameLinesAreADuplicateUnderTheSameNameOrARenameOfIt) {
  CatalogueIndex index;
  index.AddBlock("GAMES", Digest("A\r\n"), 7);
  index.AddBlock("LONGERNAM~2", Digest("B\r\n"));
  // A long suffix leaves little of the name. Ten characters of it leave only "A", which matches
  // ABC but not B; the eleven in the next block leave nothing, so that block matches any name,
  // even an empty one. The relation runs one way: GAMES~2 is no duplicate of the stored GAMES.
  index.AddBlock("A~123456789", Digest("C\r\n"));
  index.AddBlock("~1234567890", Digest("D\r\n"));
  const struct {
    const char* name;
    const char* body;
    bool duplicate;
  } cases[] = {
      {"GAMES", "A\r\n", true},        {"GAMES", "B\r\n", false},      {"WORK", "A\r\n", false},
      {"LONGERNAME1", "B\r\n", true},  {"LONGERNAM", "B\r\n", true},   {"LONGER", "B\r\n", false},
      {"GAMES", "A\r\nA\r\n", false},     {"ABC", "C\r\n", true},       {"B", "C\r\n", false},
      {"ANYTHING", "D\r\n", true},   {"", "D\r\n", true},           {"GAMES~2", "A\r\n", false},
  };
  for (const auto& c : cases) EXPECT_EQ(index.HoldsDuplicate(c.name, Digest(c.body)), c.duplicate) << c.name << " " << c.body;
  EXPECT_EQ(index.FindDuplicate("GAMES", Digest("A\r\n")), std::optional<std::size_t>(7));
  // This block was added without an origin, so the lookup still finds it but returns kNoOrigin as
  // its value.
  EXPECT_EQ(index.FindDuplicate("LONGERNAME1", Digest("B\r\n")), std::optional<std::size_t>(CatalogueIndex::kNoOrigin));
}

TEST(CatalogueIndexTest, OnlyNamesARenameCouldMakeCountAsRenames) {
  const struct {
    const char* stored;
    const char* name;
    bool rename;
  } cases[] = {
      {"GAMES~2", "GAMES", true},  {"GAMES~12", "GAMES", true}, {"GAMES~1", "GAMES", false},
      {"GAMES~02", "GAMES", false}, {"GAMES~", "GAMES", false}, {"GAMES~2X", "GAMES", false},
      {"GAME~2", "GAMES", false},  {"GAMES", "GAMES", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsRenameOf(c.stored, c.name), c.rename) << c.stored;
}

}  // namespace
}  // namespace diskcat::scan
