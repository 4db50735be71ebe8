#pragma once
// A Logiqx DAT file as the matching needs it: its name, and per game (or machine) the files it is
// made of, each with the hashes the DAT gives (lower-case hex; empty when not given).

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace diskcat::identify {

struct DatRom {
  std::string name;
  std::optional<std::uint64_t> size;
  std::string crc32, md5, sha1, sha256;
  bool bad_dump = false;  // status="baddump": the DAT's own copy is known to be damaged
};

struct DatGame {
  std::string name;
  std::vector<DatRom> roms;
};

struct DatFile {
  std::string path;  // as given on the command line
  std::string name;  // the header's name, or the file's name when it has none
  std::vector<DatGame> games;
};

}  // namespace diskcat::identify
