/*
 * Builds quoted strings in AppendString, shared by plain data and script text, which differ only
 * in the Place passed down. ASCII bytes go through AppendAscii; anything else is decoded first, so
 * that only sequences that decode as UTF-8 are copied out. Results are added to the end of `out`,
 * whose earlier content stays.
 */
#include "text/json_string.h"

#include <cstdio>
#include <optional>

#include "text/utf8.h"

namespace diskcat::text {
namespace {

enum class Place { kData, kScript };

void AppendUnicodeEscape(char32_t code_point, std::string& out) {
  char escaped[8];
  // Six characters and the terminating NUL fit the eight bytes as long as the code point has at
  // most four hex digits; the callers pass ASCII, U+2028 or U+2029.
  std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(code_point));
  out += escaped;
}

// Whether an ASCII character must be escaped in `place`, besides the ones JSON names.
bool NeedsUnicodeEscape(unsigned char byte, Place place) {
  if (byte < 0x20 || byte == 0x7F) return true;
  return place == Place::kScript && (byte == '<' || byte == '>' || byte == '&');
}

void AppendAscii(unsigned char byte, Place place, std::string& out) {
  switch (byte) {
    case '"': out += "\\\""; return;
    case '\\': out += "\\\\"; return;
    case '\n': out += "\\n"; return;
    case '\r': out += "\\r"; return;
    case '\t': out += "\\t"; return;
  }
  if (NeedsUnicodeEscape(byte, place)) AppendUnicodeEscape(byte, out);
  else out += static_cast<char>(byte);
}

void AppendString(std::string_view text, Place place, std::string& out) {
  constexpr std::string_view kReplacement = "\xEF\xBF\xBD";
  out += '"';
  for (std::size_t i = 0; i < text.size();) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte < 0x80) {
      AppendAscii(byte, place, out);
      ++i;
      continue;
    }
    const std::optional<Utf8Character> character = DecodeUtf8(text.substr(i));
    if (!character) {
      out += kReplacement;
      // Only one byte is skipped, so a valid character right after the bad byte is still decoded.
      ++i;
      continue;
    }
    // JavaScript before ES2019 ends a line at these two, even inside a string.
    if (place == Place::kScript && (character->code_point == 0x2028 || character->code_point == 0x2029)) {
      AppendUnicodeEscape(character->code_point, out);
    } else {
      out.append(text.substr(i, character->length));
    }
    i += character->length;
  }
  out += '"';
}

}  // namespace

void AppendJsonString(std::string_view text, std::string& out) { AppendString(text, Place::kData, out); }

std::string JsonString(std::string_view text) {
  std::string out;
  AppendJsonString(text, out);
  return out;
}

void AppendScriptJsonString(std::string_view text, std::string& out) { AppendString(text, Place::kScript, out); }

}  // namespace diskcat::text
