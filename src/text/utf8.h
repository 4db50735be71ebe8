#pragma once
// UTF-8 as RFC 3629 has it, and nothing looser: no overlong forms, no encoded surrogates
// (U+D800 to U+DFFF), nothing past U+10FFFF. The one decoder of the programs: keys from a terminal,
// patterns and arguments from a command line, and names printed from a catalogue all go through it,
// so the same bytes are told apart the same way everywhere.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace diskcat::text {

// Takes the bytes of a stream one at a time, for input that arrives in pieces (keys).
class Utf8Decoder {
 public:
  enum class Step {
    kMore,       // the byte belongs to a character that is not complete yet
    kCharacter,  // a character is complete: code_point()
    kMalformed,  // the bytes since the last character are no UTF-8; a byte that could start one
                 // again (Refeeds) is to be fed anew
  };
  Step Feed(std::uint8_t byte);
  char32_t code_point() const { return code_point_; }
  // After kMalformed: the byte that broke the character off is not part of the mistake (it is no
  // continuation byte) and is to be fed again.
  bool Refeeds() const { return refeed_; }
  // Within a character: bytes wait for more.
  bool Pending() const { return continuations_left_ > 0; }
  // Forgets a character begun (the input ended or paused in the middle of one).
  void Reset() { continuations_left_ = 0; }

 private:
  Step Start(std::uint8_t lead);

  char32_t code_point_ = 0;
  int continuations_left_ = 0;
  // The range the next continuation byte must fall in: narrower than 80h-BFh only right after
  // the leads whose short forms would be overlong, surrogates or past U+10FFFF.
  std::uint8_t lowest_ = 0x80, highest_ = 0xBF;
  bool refeed_ = false;
};

// The UTF-8 character that `text` starts with. Nothing when its first bytes are not UTF-8.
struct Utf8Character {
  char32_t code_point;
  std::size_t length;
};
std::optional<Utf8Character> DecodeUtf8(std::string_view text);

// Whether all of `text` is UTF-8.
bool IsUtf8(std::string_view text);

// `code_point` in UTF-8 (1 to 4 bytes). Writes nothing for surrogates and values past U+10FFFF.
std::string EncodeUtf8(char32_t code_point);

}  // namespace diskcat::text
