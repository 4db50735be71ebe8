#pragma once
// Code page 437, the character set of the screen model, and its Unicode counterparts. Every code
// has a visible glyph, control codes included, so a printed byte can never steer the terminal.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "text/utf8.h"

namespace diskcat::text {

// The UTF-8 bytes that draw `code` on a terminal. Codes 0 and 255 draw as a blank.
std::string_view Cp437Glyph(std::uint8_t code);

// The code page 437 code whose glyph is the Unicode `code_point`, if there is one. Control
// characters and DEL have none: they arrive from a keyboard as keys, not as glyphs.
std::optional<std::uint8_t> Cp437FromUnicode(char32_t code_point);

// Code page 437 bytes (a name from a catalogue or a diskette) as UTF-8, every byte its glyph as
// DOS shows it, control codes included.
void AppendCp437ToUtf8(std::string_view cp437, std::string& out);
std::string Cp437ToUtf8(std::string_view cp437);

// UTF-8 back to code page 437: a character the code page lacks becomes `missing`; bytes that are
// not UTF-8 are taken as they are.
std::string Utf8ToCp437(std::string_view utf8, char missing);

}  // namespace diskcat::text
