#pragma once
// The XML side of a DAT file: libxml2's SAX parser over a descriptor, with the network off, no DTD
// loaded and no entity expanded or even declared (a declaration is refused before it could be
// used), within the parser's own limits on names, text and nesting. Each game and rom is handed
// over as it is met, so memory stays small however large the file.
//
// libxml2 parses hostile bytes here: this runs inside the DAT reader's sandbox (dat_reader.h).

#include <cstdint>
#include <string>
#include <string_view>

namespace diskcat::identify {

// What the parser meets, in document order. Text is UTF-8 as libxml2 gives it.
class DatEvents {
 public:
  virtual ~DatEvents() = default;
  virtual void Header(std::string_view name) = 0;
  virtual void Game(std::string_view name) = 0;
  // An attribute missing is empty. `size` is the attribute's text.
  struct Rom {
    std::string_view name, size, crc, md5, sha1, sha256, status;
  };
  virtual void RomOf(const Rom& rom) = 0;
};

// Limits beyond libxml2's own, so that a DAT stays within what the matching may hold.
inline constexpr std::uint64_t kMostGames = 1'000'000;
inline constexpr std::uint64_t kMostRoms = 4'000'000;
inline constexpr std::size_t kLongestName = 4096;
inline constexpr std::size_t kDeepestNesting = 64;  // a datafile needs four

// Parses the DAT read from `fd` to its end. Returns "" when it is a well-formed datafile, else why
// it is refused ("line 12: ..."), after which no more events come.
std::string ParseDat(int fd, DatEvents& events);

}  // namespace diskcat::identify
