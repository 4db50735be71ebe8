#pragma once
// Code page 437, the character set of the screen model, and its Unicode counterparts. Every code
// has a visible glyph, control codes included, so a printed byte can never steer the terminal.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace diskcat {

// The UTF-8 bytes that draw `code` on a terminal. Codes 0 and 255 draw as a blank.
std::string_view Cp437Glyph(std::uint8_t code);

// The code page 437 code whose glyph is the Unicode `code_point`, if there is one. Control
// characters and DEL have none: they arrive from a keyboard as keys, not as glyphs.
std::optional<std::uint8_t> Cp437FromUnicode(char32_t code_point);

// `code_point` in UTF-8 (1 to 4 bytes). Writes nothing for values past U+10FFFF.
std::string EncodeUtf8(char32_t code_point);

// The UTF-8 character that `text` starts with. Nothing when its bytes are not UTF-8: a
// continuation byte, a lead byte that no character starts with (C0h, C1h, F5h and up), or one
// without all its continuation bytes.
struct Utf8Character {
  char32_t code_point;
  std::size_t length;
};
std::optional<Utf8Character> DecodeUtf8(std::string_view text);

}  // namespace diskcat
