#pragma once
// Turns the bytes a terminal sends for key presses into key codes, one code per key: code page
// 437 characters for printable keys, the control codes of Enter, Escape, Backspace, Tab and the
// Ctrl letters, and code 0 for function, cursor, editing and Alt keys. A pure state machine: the
// caller feeds bytes and says when the short wait after an unfinished sequence has run out, so it
// is tested without time.

#include <cstdint>
#include <vector>

#include "text/utf8.h"

namespace diskcat::terminal {

class KeyDecoder {
 public:
  using Keys = std::vector<std::uint8_t>;

  static constexpr std::uint8_t kExtendedKey = 0;

  // Takes one byte; appends the keys it completes (none, one, or two when it also cut a
  // sequence short) to `keys`.
  void Feed(std::uint8_t byte, Keys& keys);
  // No more bytes came within the short wait: an unfinished sequence is taken as the key it can
  // only be now (a lone escape byte is the Escape key).
  void TimeOut(Keys& keys);
  // Bytes of an unfinished sequence wait for more; time out after a short wait.
  bool Pending() const { return state_ != State::kGround; }

 private:
  enum class State { kGround, kEscape, kCsi, kCsiBracket, kSs3, kUtf8 };

  void FeedGround(std::uint8_t byte, Keys& keys);
  void FeedEscape(std::uint8_t byte, Keys& keys);
  void FeedCsi(std::uint8_t byte, Keys& keys);
  void FeedSs3(std::uint8_t byte, Keys& keys);
  void FeedUtf8(std::uint8_t byte, Keys& keys);
  void StartUtf8(std::uint8_t lead, bool with_alt);
  void FinishUtf8(Keys& keys);
  // Ends a sequence that `byte` broke off as one extended key, then reads `byte` afresh.
  void CutShort(std::uint8_t byte, Keys& keys);

  State state_ = State::kGround;
  int sequence_length_ = 0;
  text::Utf8Decoder utf8_;
  bool with_alt_ = false;
};

}  // namespace diskcat::terminal
