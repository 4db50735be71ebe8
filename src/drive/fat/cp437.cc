#include "drive/fat/cp437.h"

#include "text/code_page_437.h"

namespace diskcat::fat {
namespace {

// Only the upper half is looked up, and the control codes below 20h become '_' too: a long name
// never brings a control code into the listing.
char ToCp437(std::uint16_t c) {
  if (c < 0x20) return '_';
  if (c < 0x80) return static_cast<char>(c);
  const std::optional<std::uint8_t> code = text::Cp437FromUnicode(c);
  return code && *code >= 0x80 ? static_cast<char>(*code) : '_';
}

}  // namespace

std::string Cp437FromUcs2(const std::vector<std::uint16_t>& text) {
  std::string out;
  out.reserve(text.size());
  for (std::uint16_t c : text) out += ToCp437(c);
  return out;
}

}  // namespace diskcat::fat
