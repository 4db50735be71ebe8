#include "terminal/key_decoder.h"

#include "text/code_page_437.h"

namespace diskcat::terminal {
namespace {

constexpr std::uint8_t kEscape = 0x1B;
constexpr std::uint8_t kEnter = 13;
constexpr std::uint8_t kBackspace = 8;
constexpr std::uint8_t kDelete = 0x7F;
// A parameter list longer than any key sends is noise; give it up rather than swallow keys.
constexpr int kLongestSequence = 32;

bool IsFinalByte(std::uint8_t byte) {
  // rxvt ends some modified keys with '$' (ESC [ 2 $ is Shift-Insert).
  return (byte >= 0x40 && byte <= 0x7E) || byte == '$';
}

bool IsParameterByte(std::uint8_t byte) { return byte >= 0x20 && byte <= 0x3F; }

// A byte on its own, outside any sequence.
std::uint8_t PlainKey(std::uint8_t byte) {
  if (byte == '\r' || byte == '\n') return kEnter;
  if (byte == kDelete || byte == kBackspace) return kBackspace;
  return byte;  // Ctrl letters are their control codes; Ctrl-Space (NUL) is an extended key
}

// Keypad keys in application mode arrive as ESC O and a letter; they mean their characters.
std::uint8_t Ss3Key(std::uint8_t final_byte) {
  if (final_byte == 'M') return kEnter;
  if (final_byte == 'X') return '=';
  if (final_byte >= 'j' && final_byte <= 'y') return final_byte - 0x40;  // * + , - . / 0-9
  return KeyDecoder::kExtendedKey;
}

}  // namespace

void KeyDecoder::Feed(std::uint8_t byte, Keys& keys) {
  switch (state_) {
    case State::kGround: return FeedGround(byte, keys);
    case State::kEscape: return FeedEscape(byte, keys);
    case State::kCsi: return FeedCsi(byte, keys);
    case State::kCsiBracket:
      // The Linux console's F1-F5: ESC [ [ and one letter.
      if (byte >= 0x40 && byte <= 0x7E) {
        state_ = State::kGround;
        keys.push_back(kExtendedKey);
        return;
      }
      return CutShort(byte, keys);
    case State::kSs3: return FeedSs3(byte, keys);
    case State::kUtf8: return FeedUtf8(byte, keys);
  }
}

void KeyDecoder::TimeOut(Keys& keys) {
  switch (state_) {
    case State::kGround: return;
    case State::kEscape: keys.push_back(kEscape); break;
    case State::kUtf8: utf8_.Reset(); break;  // half a character is no key
    default: keys.push_back(kExtendedKey); break;  // Alt-[ or Alt-O, or a sequence cut off
  }
  state_ = State::kGround;
}

void KeyDecoder::FeedGround(std::uint8_t byte, Keys& keys) {
  if (byte == kEscape) {
    state_ = State::kEscape;
  } else if (byte >= 0x80) {
    StartUtf8(byte, false);
  } else {
    keys.push_back(PlainKey(byte));
  }
}

void KeyDecoder::FeedEscape(std::uint8_t byte, Keys& keys) {
  sequence_length_ = 0;
  state_ = State::kGround;
  if (byte == kEscape) {
    keys.push_back(kEscape);  // the first of two Escape presses
    state_ = State::kEscape;
  } else if (byte == '[') {
    state_ = State::kCsi;
  } else if (byte == 'O') {
    state_ = State::kSs3;
  } else if (byte >= 0x80) {
    StartUtf8(byte, true);
  } else if (PlainKey(byte) == kEnter || PlainKey(byte) == kBackspace) {
    // Alt-Enter and Alt-Backspace have no code; they are ignored.
  } else {
    keys.push_back(kExtendedKey);  // Alt with a key
  }
}

void KeyDecoder::FeedCsi(std::uint8_t byte, Keys& keys) {
  if (sequence_length_ == 0 && byte == '[') {
    state_ = State::kCsiBracket;
  } else if (IsFinalByte(byte)) {
    state_ = State::kGround;
    keys.push_back(kExtendedKey);
  } else if (IsParameterByte(byte) && ++sequence_length_ < kLongestSequence) {
    // more of the parameters, e.g. the "1;5" of Ctrl-Right
  } else {
    CutShort(byte, keys);
  }
}

void KeyDecoder::FeedSs3(std::uint8_t byte, Keys& keys) {
  if (byte >= '0' && byte <= ';' && ++sequence_length_ < kLongestSequence) return;  // modifiers
  if (byte >= 0x40 && byte <= 0x7E) {
    state_ = State::kGround;
    keys.push_back(Ss3Key(byte));
    return;
  }
  CutShort(byte, keys);
}

void KeyDecoder::CutShort(std::uint8_t byte, Keys& keys) {
  keys.push_back(kExtendedKey);
  state_ = State::kGround;
  sequence_length_ = 0;
  FeedGround(byte, keys);
}

void KeyDecoder::StartUtf8(std::uint8_t lead, bool with_alt) {
  with_alt_ = with_alt;
  // Not a byte a character starts with: noise.
  state_ = utf8_.Feed(lead) == text::Utf8Decoder::Step::kMore ? State::kUtf8 : State::kGround;
}

void KeyDecoder::FeedUtf8(std::uint8_t byte, Keys& keys) {
  switch (utf8_.Feed(byte)) {
    case text::Utf8Decoder::Step::kMore: return;
    case text::Utf8Decoder::Step::kCharacter: return FinishUtf8(keys);
    case text::Utf8Decoder::Step::kMalformed:
      // The character broke off; a byte that is no part of the mistake starts something new.
      state_ = State::kGround;
      if (utf8_.Refeeds()) FeedGround(byte, keys);
      return;
  }
}

void KeyDecoder::FinishUtf8(Keys& keys) {
  state_ = State::kGround;
  if (with_alt_) {
    keys.push_back(kExtendedKey);
  } else if (auto code = text::Cp437FromUnicode(utf8_.code_point())) {
    keys.push_back(*code);
  }
}

}  // namespace diskcat::terminal
