#include "text/utf8.h"

namespace diskcat::text {

Utf8Decoder::Step Utf8Decoder::Feed(std::uint8_t byte) {
  if (continuations_left_ == 0) return Start(byte);
  if (byte < lowest_ || byte > highest_) {
    // A continuation byte out of place is part of the mistake; anything else starts anew.
    continuations_left_ = 0;
    refeed_ = (byte & 0xC0) != 0x80;
    return Step::kMalformed;
  }
  lowest_ = 0x80;
  highest_ = 0xBF;
  code_point_ = code_point_ << 6 | (byte & 0x3F);
  return --continuations_left_ == 0 ? Step::kCharacter : Step::kMore;
}

Utf8Decoder::Step Utf8Decoder::Start(std::uint8_t lead) {
  refeed_ = false;
  lowest_ = 0x80;
  highest_ = 0xBF;
  if (lead < 0x80) {
    code_point_ = lead;
    return Step::kCharacter;
  }
  if (lead >= 0xC2 && lead <= 0xDF) {
    continuations_left_ = 1;
    code_point_ = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    continuations_left_ = 2;
    code_point_ = lead & 0x0F;
    if (lead == 0xE0) lowest_ = 0xA0;   // below: overlong
    if (lead == 0xED) highest_ = 0x9F;  // above: surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    continuations_left_ = 3;
    code_point_ = lead & 0x07;
    if (lead == 0xF0) lowest_ = 0x90;   // below: overlong
    if (lead == 0xF4) highest_ = 0x8F;  // above: past U+10FFFF
  } else {
    return Step::kMalformed;  // a continuation byte, C0h, C1h (overlong leads), or F5h and up
  }
  return Step::kMore;
}

std::optional<Utf8Character> DecodeUtf8(std::string_view text) {
  Utf8Decoder decoder;
  for (std::size_t i = 0; i < text.size(); ++i) {
    switch (decoder.Feed(static_cast<std::uint8_t>(text[i]))) {
      case Utf8Decoder::Step::kMore: continue;
      case Utf8Decoder::Step::kCharacter: return Utf8Character{decoder.code_point(), i + 1};
      case Utf8Decoder::Step::kMalformed: return std::nullopt;
    }
  }
  return std::nullopt;  // empty, or a character cut off
}

bool IsUtf8(std::string_view text) {
  while (!text.empty()) {
    const std::optional<Utf8Character> character = DecodeUtf8(text);
    if (!character) return false;
    text.remove_prefix(character->length);
  }
  return true;
}

std::string EncodeUtf8(char32_t code_point) {
  std::string bytes;
  auto put = [&bytes](unsigned value) { bytes.push_back(static_cast<char>(value)); };
  if (code_point < 0x80) {
    put(code_point);
  } else if (code_point < 0x800) {
    put(0xC0 | (code_point >> 6));
    put(0x80 | (code_point & 0x3F));
  } else if (code_point >= 0xD800 && code_point <= 0xDFFF) {
    // a surrogate is half of a UTF-16 pair, no character
  } else if (code_point < 0x10000) {
    put(0xE0 | (code_point >> 12));
    put(0x80 | ((code_point >> 6) & 0x3F));
    put(0x80 | (code_point & 0x3F));
  } else if (code_point <= 0x10FFFF) {
    put(0xF0 | (code_point >> 18));
    put(0x80 | ((code_point >> 12) & 0x3F));
    put(0x80 | ((code_point >> 6) & 0x3F));
    put(0x80 | (code_point & 0x3F));
  }
  return bytes;
}

}  // namespace diskcat::text
