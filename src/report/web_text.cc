/*
 * Escapes text byte by byte; the five characters replaced are ASCII, so the bytes of longer UTF-8
 * sequences pass unchanged.
 */
#include "report/web_text.h"

namespace diskcat::report {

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

}  // namespace diskcat::report
