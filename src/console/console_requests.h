#pragma once
// What a command interpreter running on the cataloguer's console tells the cataloguer on its
// request descriptor (DISKCAT_KEY_REQUEST_FD), besides its terminal output:
// - 'k' asks for one key;
// - 'L', a count n (one byte, 0 to 11) and n code page 437 bytes: the label that `Label A:` is
//   about to write (none: it removes the label), so that the cataloguer can go on with the name
//   typed when the diskette cannot take it.
// The reader takes the bytes in whatever pieces the pipe delivers them; a byte that starts no
// message, or a count out of range, is skipped, and nothing it does can grow without bound.

#include <optional>
#include <string>
#include <string_view>

namespace diskcat::console {

inline constexpr char kKeyRequest = 'k';
inline constexpr std::size_t kLongestReportedLabel = 11;

// The message telling that `label` (at most kLongestReportedLabel bytes) is about to be written.
std::string LabelTriedMessage(std::string_view label);

class ConsoleRequestReader {
 public:
  void Feed(std::string_view bytes);
  // The keys asked for since the last call.
  int TakeKeyRequests();
  // The last label reported since the last call, if any.
  std::optional<std::string> TakeLabelTried();

 private:
  enum class State { kIdle, kCount, kLabel };
  void FeedByte(char byte);

  State state_ = State::kIdle;
  std::size_t expected_ = 0;
  std::string partial_;
  int key_requests_ = 0;
  std::optional<std::string> label_tried_;
};

}  // namespace diskcat::console
