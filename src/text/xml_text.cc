/*
 * Escapes text for XML by decoding one character at a time from the front of the view and
 * appending its reference, its own bytes or U+FFFD to the caller's string.
 */
#include "text/xml_text.h"

#include <optional>

#include "text/utf8.h"

namespace diskcat::text {

void AppendXmlText(std::string_view utf8, std::string& out) {
  static constexpr std::string_view kReplacement = "\xEF\xBF\xBD";
  while (!utf8.empty()) {
    const std::optional<Utf8Character> character = DecodeUtf8(utf8);
    if (!character) {
      out += kReplacement;
      utf8.remove_prefix(1);
      continue;
    }
    const char32_t c = character->code_point;
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&apos;"; break;
      default:
        // U+FFFE and U+FFFF decode as UTF-8 but are no XML characters; surrogates need no test, as
        // DecodeUtf8 refuses them.
        if ((c < 0x20 && c != '\t' && c != '\n' && c != '\r') || c == 0xFFFE || c == 0xFFFF) out += kReplacement;
        else out.append(utf8.substr(0, character->length));
    }
    utf8.remove_prefix(character->length);
  }
}

}  // namespace diskcat::text
