#pragma once
// How diskcat-identify tells what a diskette is: a line a diskette, then for a near match its
// files that are missing (-), there with other bytes (~) and extra (+); or counts per DAT.

#include <cstddef>
#include <string>
#include <vector>

#include "identify/dat_file.h"
#include "identify/disk_match.h"

namespace diskcat::identify {

// `where` is the diskette as shown: "[NAME] IMAGE".
std::string VerdictText(const std::string& where, const DisketteVerdict& verdict, const std::vector<DatFile>& dats);

// The counts of a whole index against the DATs.
class VerdictTally {
 public:
  explicit VerdictTally(std::size_t dats) : identified_(dats), near_(dats) {}
  void Count(const DisketteVerdict& verdict);
  std::string Text(const std::vector<DatFile>& dats) const;

 private:
  std::vector<std::size_t> identified_, near_;
  std::size_t diskettes_ = 0, unknown_ = 0;
};

}  // namespace diskcat::identify
