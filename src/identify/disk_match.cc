#include "identify/disk_match.h"

#include <algorithm>
#include <map>
#include <unordered_set>

#include "text/ascii.h"

namespace diskcat::identify {
namespace {

// The key a rom is filed under: its strongest hash. CRC32 alone goes with the size, when known.
std::string KeyOf(const DatRom& rom) {
  if (!rom.sha256.empty()) return "sha256:" + rom.sha256;
  if (!rom.sha1.empty()) return "sha1:" + rom.sha1;
  if (!rom.md5.empty()) return "md5:" + rom.md5;
  if (rom.crc32.empty()) return "";
  return "crc32:" + rom.crc32 + (rom.size ? ":" + std::to_string(*rom.size) : "");
}

// Every key a rom that is this file could be filed under.
std::vector<std::string> KeysOf(const DisketteFile& file) {
  std::vector<std::string> keys;
  if (!file.sha256.empty()) keys.push_back("sha256:" + file.sha256);
  if (!file.sha1.empty()) keys.push_back("sha1:" + file.sha1);
  if (!file.md5.empty()) keys.push_back("md5:" + file.md5);
  if (!file.crc32.empty()) {
    keys.push_back("crc32:" + file.crc32 + ":" + std::to_string(file.size));
    keys.push_back("crc32:" + file.crc32);
  }
  return keys;
}

std::string Folded(std::string_view name) { return text::Capitalised(std::string(name)); }

// A DAT names a file by a path with / or \; a diskette's file is known by its last part.
std::string LastPartOf(std::string_view path) {
  const std::size_t cut = path.find_last_of("/\\");
  return Folded(cut == std::string_view::npos ? path : path.substr(cut + 1));
}

// Which diskette file, by its name, a rom that was not found by hash stands for; -1 for none.
long FileNamed(const std::vector<DisketteFile>& files, std::string_view rom_name) {
  const std::string wanted = LastPartOf(rom_name);
  for (std::size_t i = 0; i < files.size(); ++i) {
    if (LastPartOf(files[i].path) == wanted || (!files[i].long_name.empty() && Folded(files[i].long_name) == wanted)) {
      return static_cast<long>(i);
    }
  }
  return -1;
}

}  // namespace

DatMatcher::DatMatcher(const std::vector<DatFile>& dats) : dats_(dats) {
  for (std::uint32_t d = 0; d < dats.size(); ++d) {
    for (std::uint32_t g = 0; g < dats[d].games.size(); ++g) {
      const std::vector<DatRom>& roms = dats[d].games[g].roms;
      for (std::uint32_t r = 0; r < roms.size(); ++r) {
        const std::string key = KeyOf(roms[r]);
        if (!key.empty()) roms_by_hash_[key].push_back({d, g, r});
      }
    }
  }
}

GameMatch DatMatcher::Compare(std::size_t dat, std::size_t game, const std::vector<DisketteFile>& files,
                              const std::unordered_map<std::uint32_t, std::size_t>& held_by_rom) const {
  GameMatch match{dat, game, held_by_rom.size(), {}, {}, {}};
  const std::vector<DatRom>& roms = dats_[dat].games[game].roms;
  std::vector<bool> accounted(files.size(), false);
  for (const auto& [rom, file] : held_by_rom) accounted[file] = true;
  for (std::uint32_t r = 0; r < roms.size(); ++r) {
    if (held_by_rom.contains(r)) continue;
    const long named = FileNamed(files, roms[r].name);
    if (named >= 0 && !accounted[static_cast<std::size_t>(named)]) {
      accounted[static_cast<std::size_t>(named)] = true;
      match.damaged.push_back({roms[r].name, files[static_cast<std::size_t>(named)].damaged});
    } else {
      match.missing.push_back(roms[r].name);
    }
  }
  for (std::size_t i = 0; i < files.size(); ++i) {
    if (!accounted[i]) match.extra.push_back(files[i].path);
  }
  return match;
}

DisketteVerdict DatMatcher::Match(const std::vector<DisketteFile>& files) const {
  // Per game met: which of its roms which file holds (the first file found for each), and whether
  // any of them is more than an empty file, which is in every game that has one and tells nothing.
  struct Held {
    std::unordered_map<std::uint32_t, std::size_t> by_rom;
    bool telling = false;
  };
  std::map<std::pair<std::uint32_t, std::uint32_t>, Held> games;
  for (std::size_t i = 0; i < files.size(); ++i) {
    std::unordered_set<const std::vector<RomAt>*> seen;
    for (const std::string& key : KeysOf(files[i])) {
      const auto found = roms_by_hash_.find(key);
      if (found == roms_by_hash_.end() || !seen.insert(&found->second).second) continue;
      for (const RomAt& at : found->second) {
        Held& held = games[{at.dat, at.game}];
        held.by_rom.try_emplace(at.rom, i);
        held.telling = held.telling || files[i].size > 0;
      }
    }
  }
  DisketteVerdict verdict;
  for (const auto& [where, held] : games) {
    if (!held.telling) continue;
    GameMatch match = Compare(where.first, where.second, files, held.by_rom);
    (match.whole() ? verdict.whole : verdict.near).push_back(std::move(match));
  }
  if (!verdict.whole.empty()) {
    verdict.near.clear();
    return verdict;
  }
  const auto better = [this](const GameMatch& a, const GameMatch& b) {
    const std::size_t a_roms = dats_[a.dat].games[a.game].roms.size(), b_roms = dats_[b.dat].games[b.game].roms.size();
    // The larger share held first (a * b_roms against b * a_roms, without division), then more held.
    if (a.held * b_roms != b.held * a_roms) return a.held * b_roms > b.held * a_roms;
    if (a.held != b.held) return a.held > b.held;
    return std::tie(a.dat, a.game) < std::tie(b.dat, b.game);
  };
  std::sort(verdict.near.begin(), verdict.near.end(), better);
  if (verdict.near.size() > kNearMatchesShown) verdict.near.resize(kNearMatchesShown);
  return verdict;
}

}  // namespace diskcat::identify
