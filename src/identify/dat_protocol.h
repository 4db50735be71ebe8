#pragma once
// What the DAT reader's role sends through its pipe: records of a kind (one byte) and a payload
// (its length as 4 bytes, little-endian, then the bytes). A rom's payload is its fields, each
// ended by a NUL (XML text holds none): name, size, crc, md5, sha1, sha256, status.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace diskcat::identify {

enum class DatRecord : char {
  kHeader = 'H',   // payload: the header's name
  kGame = 'G',     // payload: the game's name
  kRom = 'R',      // payload: the rom's fields
  kRefused = 'X',  // payload: why the DAT is refused; no further records
  kEnd = 'Z',      // the DAT was read whole
};

inline constexpr std::size_t kRomFields = 7;
// The longest payload accepted: seven fields of the longest name the parser passes.
inline constexpr std::uint32_t kLongestPayload = 64 * 1024;

std::string EncodeDatRecord(DatRecord kind, std::string_view payload);
// The fields of a rom's payload; fewer or more than kRomFields when it is malformed.
std::vector<std::string_view> RomFields(std::string_view payload);

}  // namespace diskcat::identify
