#pragma once
// What a diskette is, by the DAT files: the games whose every file it holds (by hash, whatever
// the names), else the games it holds part of, with the files missing, damaged or extra. Every
// rom of the DATs is looked up by its strongest hash, so a diskette costs a few lookups a file
// however many games the DATs hold.

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "identify/dat_file.h"

namespace diskcat::identify {

// One file of a diskette, as the index holds it.
struct DisketteFile {
  std::string path;  // "NAME.EXT" or "DIR\NAME.EXT"
  std::string long_name;
  std::uint64_t size = 0;
  std::string crc32, md5, sha1, sha256;  // lower-case hex, empty when unknown
  bool damaged = false;                  // sectors unreadable or a broken cluster chain
};

// A game against a diskette. For a game held whole, the lists of missing and damaged are empty.
struct GameMatch {
  std::size_t dat = 0, game = 0;  // indexes into the DATs and their games
  std::size_t held = 0;           // the game's roms found by hash
  std::vector<std::string> missing;  // rom names not there
  // Roms there by name with other bytes, and whether the diskette's copy has damage of its own
  // (unreadable sectors, a broken chain): then the diskette, not the version, is to blame.
  struct Damaged {
    std::string rom;
    bool on_diskette;
  };
  std::vector<Damaged> damaged;
  std::vector<std::string> extra;              // diskette paths no rom of the game accounts for
  bool whole() const { return missing.empty() && damaged.empty(); }
};

struct DisketteVerdict {
  std::vector<GameMatch> whole;  // every game it holds entirely, in DAT order
  std::vector<GameMatch> near;   // else the best partial matches, best first
  bool unknown() const { return whole.empty() && near.empty(); }
};

// The most near matches given for one diskette.
inline constexpr std::size_t kNearMatchesShown = 3;

class DatMatcher {
 public:
  // `dats` must outlive the matcher.
  explicit DatMatcher(const std::vector<DatFile>& dats);
  DisketteVerdict Match(const std::vector<DisketteFile>& files) const;

 private:
  struct RomAt {
    std::uint32_t dat, game, rom;
  };
  GameMatch Compare(std::size_t dat, std::size_t game, const std::vector<DisketteFile>& files,
                    const std::unordered_map<std::uint32_t, std::size_t>& held_by_rom) const;

  const std::vector<DatFile>& dats_;
  std::unordered_map<std::string, std::vector<RomAt>> roms_by_hash_;
};

}  // namespace diskcat::identify
