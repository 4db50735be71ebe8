/*
 * Encodes and decodes the messages a command interpreter sends the cataloguer. Feed drives a state
 * machine one byte at a time, its state lasting between calls, and the Take methods hand over what
 * it collected and clear it.
 */
#include "console/console_requests.h"

namespace diskcat::console {
namespace {

constexpr char kLabelTried = 'L';

}  // namespace

std::string LabelTriedMessage(std::string_view label) {
  const std::string_view kept = label.substr(0, kLongestReportedLabel);
  std::string message{kLabelTried, static_cast<char>(kept.size())};
  message += kept;
  return message;
}

void ConsoleRequestReader::Feed(std::string_view bytes) {
  for (const char byte : bytes) FeedByte(byte);
}

void ConsoleRequestReader::FeedByte(char byte) {
  switch (state_) {
    case State::kIdle:
      if (byte == kKeyRequest) ++key_requests_;
      if (byte == kLabelTried) state_ = State::kCount;
      return;
    case State::kCount:
      expected_ = static_cast<unsigned char>(byte);
      partial_.clear();
      if (expected_ > kLongestReportedLabel) {
        state_ = State::kIdle;
        return;
      }
      state_ = State::kLabel;
      break;
    case State::kLabel:
      partial_ += byte;
      break;
  }
  // A count of 0 gets here straight from kCount with partial_ empty, so an empty label is reported
  // without waiting for another byte.
  if (partial_.size() == expected_) {
    label_tried_ = partial_;
    state_ = State::kIdle;
  }
}

int ConsoleRequestReader::TakeKeyRequests() {
  const int count = key_requests_;
  key_requests_ = 0;
  return count;
}

std::optional<std::string> ConsoleRequestReader::TakeLabelTried() {
  std::optional<std::string> label = std::move(label_tried_);
  // A moved-from optional still holds a value; without the reset the next call would report a
  // label again.
  label_tried_.reset();
  return label;
}

}  // namespace diskcat::console
