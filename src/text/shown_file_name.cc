/*
 * Walks the name by decoded character, appending to the caller's string without clearing it:
 * printable characters are copied byte for byte, the rest substituted.
 */
#include "text/shown_file_name.h"

#include <cstdint>
#include <optional>

#include "text/code_page_437.h"

namespace diskcat::text {

void AppendShownFileName(std::string_view name, std::string& out) {
  constexpr std::string_view kReplacement = "\xEF\xBF\xBD";
  for (std::size_t i = 0; i < name.size();) {
    const std::optional<Utf8Character> character = DecodeUtf8(name.substr(i));
    if (!character) {
      out.append(kReplacement);
      // Only one byte is skipped, so decoding resumes inside a broken sequence: E2 82 41 gives two
      // U+FFFD, then "A".
      ++i;
      continue;
    }
    const char32_t code = character->code_point;
    if (code < 0x20 || code == 0x7F) {
      out.append(Cp437Glyph(static_cast<std::uint8_t>(code)));
    } else if (code >= 0x80 && code < 0xA0) {
      out.append(kReplacement);
    } else {
      out.append(name.substr(i, character->length));
    }
    i += character->length;
  }
}

std::string ShownFileName(std::string_view name) {
  std::string shown;
  AppendShownFileName(name, shown);
  return shown;
}

}  // namespace diskcat::text
