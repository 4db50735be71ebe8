/*
 * Copies 20h to 7Eh unchanged and looks up every other byte, control codes and 7Fh included, in
 * the code page 437 glyphs.
 */
#include "index/cp437_text.h"

#include "text/code_page_437.h"

namespace diskcat::index {

std::string Cp437ToUtf8(std::string_view cp437) {
  std::string text;
  text.reserve(cp437.size());
  for (const char c : cp437) {
    const auto code = static_cast<std::uint8_t>(c);
    if (code >= 0x20 && code < 0x7F) text.push_back(c);
    else text.append(text::Cp437Glyph(code));
  }
  return text;
}

}  // namespace diskcat::index
