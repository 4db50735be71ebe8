#include "report/web_text.h"

#include <cstdint>
#include <cstdio>

#include "text/code_page_437.h"

namespace diskcat::report {

std::string Cp437ToUtf8(std::string_view cp437) {
  std::string utf8;
  for (char c : cp437) {
    const auto code = static_cast<std::uint8_t>(c);
    if (code >= 0x20 && code < 0x7F) {
      utf8 += c;
    } else {
      utf8.append(text::Cp437Glyph(code));
    }
  }
  return utf8;
}

void AppendHtmlText(std::string_view utf8, std::string& out) {
  for (char c : utf8) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c;
    }
  }
}

void AppendScriptJsonString(std::string_view utf8, std::string& out) {
  out += '"';
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    const char c = utf8[i];
    const auto byte = static_cast<unsigned char>(c);
    char escaped[8];
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (byte < 0x20 || c == '<' || c == '>' || c == '&') {
      std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
      out += escaped;
    } else if (byte == 0xE2 && i + 2 < utf8.size() && static_cast<unsigned char>(utf8[i + 1]) == 0x80 &&
               (static_cast<unsigned char>(utf8[i + 2]) == 0xA8 || static_cast<unsigned char>(utf8[i + 2]) == 0xA9)) {
      out += static_cast<unsigned char>(utf8[i + 2]) == 0xA8 ? "\\u2028" : "\\u2029";
      i += 2;
    } else {
      out += c;
    }
  }
  out += '"';
}

}  // namespace diskcat::report
