/*
 * Checks that finding duplicates within a memory budget gives byte for byte the output of the
 * search held wholly in memory. RandomSearch makes a repeatable list of steps from a seed, and
 * SpilledGroupsOf plays that list into either sink and returns the text written. The in-memory
 * sink serves as the reference, so no expected groups are spelled out, and each sink writes to an
 * output of its own.
 */
#include "find/spilled_duplicates.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "find/duplicate_groups.h"
#include "find/written_output.h"

namespace diskcat::find {
namespace {

// What a search hands to a sink: diskettes started, entries taken.
struct Step {
  bool starts_diskette = false;
  std::string catalogue, volume, path, name, extension, long_name;
  std::uint64_t size = 0;
  int minute = 0;
  bool directory = false;
};

// A random catalogue (or two) of diskettes whose names repeat, "[]" ones among them, with
// entries drawn from few enough names, sizes and times that many are equal.
std::vector<Step> RandomSearch(std::uint32_t seed, std::size_t entries) {
  std::mt19937 random(seed);
  // A plain remainder rather than a standard distribution: the engine's numbers are fixed by the
  // standard, a distribution's are not, so a seed gives the same search with every library.
  const auto pick = [&](std::size_t count) { return static_cast<std::size_t>(random() % count); };
  const std::vector<std::string> volumes = {"", "ONE", "TWO", "THREE", "GAMES", "PHOTOS 1", "\x81NIC"};
  const std::vector<std::string> names = {"README", "A", "SETUP", "X.Y", "CHESS", "LONGNAME"};
  const std::vector<std::string> extensions = {"", "TXT", "EXE", "Z"};
  const std::vector<std::string> paths = {"", "", "SUB", "SUB\\DEEP"};
  const std::vector<std::string> long_names = {"", "", "", "Read me first.txt"};
  const bool two_catalogues = seed % 2 == 0;
  std::vector<Step> steps;
  std::string volume;
  for (std::size_t entry = 0; entry < entries; ++entry) {
    // The first step is therefore a diskette start and the second an entry, which SpilledGroupsOf
    // relies on.
    if (steps.empty() || pick(6) == 0) {
      volume = volumes[pick(volumes.size())];
      Step start;
      start.starts_diskette = true;
      start.volume = volume;
      steps.push_back(start);
    }
    Step step;
    // With 350 entries, numbers 0 to 175 are in A.CAT and the rest in B.CAT.
    step.catalogue = two_catalogues && entry > entries / 2 ? "B.CAT" : "A.CAT";
    step.volume = volume;
    step.path = paths[pick(paths.size())];
    step.name = names[pick(names.size())];
    step.extension = extensions[pick(extensions.size())];
    step.long_name = long_names[pick(long_names.size())];
    // Six names, four extensions, three sizes and three minutes make 216 combinations, so the
    // longer searches of up to 1850 entries must repeat some.
    step.size = pick(3) * 1000;
    step.minute = static_cast<int>(pick(3));
    step.directory = pick(10) == 0;
    steps.push_back(step);
  }
  return steps;
}

std::string SpilledGroupsOf(HitSink& sink, const std::vector<Step>& steps, Written& written, bool* found) {
  for (const Step& step : steps) {
    if (step.starts_diskette) {
      sink.StartDiskette(step.volume);
      continue;
    }
    Hit hit;
    hit.catalogue = step.catalogue;
    // Compares the first entry with the last, which is enough because the catalogue changes at
    // most once. The list must hold at least one entry.
    hit.with_catalogue = steps.back().catalogue != steps[1].catalogue;
    hit.volume = step.volume;
    hit.path = step.path;
    hit.entry.name = step.name;
    hit.entry.extension = step.extension;
    hit.entry.long_name = step.long_name;
    hit.entry.size = step.size;
    hit.entry.is_directory = step.directory;
    hit.entry.year = 1995;
    hit.entry.month = 1;
    hit.entry.day = 2;
    hit.entry.minute = step.minute;
    sink.Take(hit);
  }
  *found = sink.Finish();
  return written.Text();
}

TEST(SpilledDuplicates, GiveTheGroupsOfTheSearchInMemoryInTheSameOrder) {
  // Budgets from one that spills after every few entries and keeps few groups at a time, to one
  // that never spills.
  for (const std::size_t budget : {std::size_t{600}, std::size_t{4} << 10, std::size_t{64} << 10,
                                   SpilledDuplicates::kBudget}) {
    for (std::uint32_t seed = 1; seed <= 12; ++seed) {
      for (const HitFormat format : {HitFormat::kAligned, HitFormat::kCsv, HitFormat::kJson}) {
        SCOPED_TRACE("budget " + std::to_string(budget) + ", seed " + std::to_string(seed));
        // From 200 entries for seed 1 to 1850 for seed 12; even seeds span two catalogues.
        const std::vector<Step> steps = RandomSearch(seed, 50 + seed * 150);
        Written in_memory, spilled;
        DuplicateGroups reference(format, in_memory.output());
        SpilledDuplicates bounded(format, spilled.output(), budget);
        bool found_in_memory = false, found_spilled = true;
        const std::string expected = SpilledGroupsOf(reference, steps, in_memory, &found_in_memory);
        EXPECT_EQ(expected, SpilledGroupsOf(bounded, steps, spilled, &found_spilled));
        EXPECT_EQ(found_in_memory, found_spilled);
      }
    }
  }
}

TEST(SpilledDuplicates, NoEntriesWriteNothingButTheHeader) {
  Written written;
  SpilledDuplicates sink(HitFormat::kCsv, written.output(), 600);
  sink.StartDiskette("EMPTY");
  // A diskette that was started but gave no entries does not count as a find.
  EXPECT_FALSE(sink.Finish());
  EXPECT_EQ("catalogue,volume,name,long_name,size,date,time,type,path,group\r\n", written.Text());
}

}  // namespace
}  // namespace diskcat::find
