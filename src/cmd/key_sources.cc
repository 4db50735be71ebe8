#include "cmd/key_sources.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <deque>
#include <string>

#include "cmd/terminal_input_mode.h"
#include "console/console_requests.h"
#include "terminal/key_decoder.h"
#include "terminal/terminal_keyboard.h"
#include "posix/read.h"
#include "posix/retry.h"
#include "posix/write_all.h"

namespace diskcat::cmd {
namespace {

// One byte, or nothing at the end of input or on a failure.
std::optional<std::uint8_t> ReadByte(int fd) {
  unsigned char byte;
  if (posix::ReadSome(fd, &byte, 1) != 1) return std::nullopt;
  return byte;
}

class StreamKeys : public KeySource {
 public:
  explicit StreamKeys(int fd) : fd_(fd) {}
  std::optional<std::uint8_t> NextKey() override { return ReadByte(fd_); }

 private:
  int fd_;
};

// The cataloguer hands over exactly one key for each request.
class RequestedKeys : public KeySource {
 public:
  RequestedKeys(int request_fd, int in_fd) : request_fd_(request_fd), in_fd_(in_fd) {}
  std::optional<std::uint8_t> NextKey() override {
    if (!posix::WriteAll(request_fd_, std::string_view(&console::kKeyRequest, 1)).ok()) return std::nullopt;
    return ReadByte(in_fd_);
  }

 private:
  int request_fd_;
  int in_fd_;
};

class TerminalKeys : public KeySource {
 public:
  explicit TerminalKeys(int fd) : fd_(fd), mode_(fd) {}
  std::optional<std::uint8_t> NextKey() override {
    while (keys_.empty()) {
      if (!Decode()) return std::nullopt;
    }
    const std::uint8_t key = keys_.front();
    keys_.erase(keys_.begin());
    return key;
  }

 private:
  // Feeds the decoder the next byte, or tells it that none came within the short wait after an
  // unfinished sequence. False at the end of input.
  bool Decode() {
    if (decoder_.Pending() && !ByteWithin(terminal::TerminalKeyboard::kEscapeWait.count())) {
      decoder_.TimeOut(keys_);
      return true;
    }
    const std::optional<std::uint8_t> byte = ReadByte(fd_);
    if (!byte) {
      if (decoder_.Pending()) decoder_.TimeOut(keys_);
      return !keys_.empty();
    }
    decoder_.Feed(*byte, keys_);
    return true;
  }

  bool ByteWithin(int milliseconds) {
    pollfd waiting{fd_, POLLIN, 0};
    return posix::RetryInterrupted([&] { return ::poll(&waiting, 1, milliseconds); }) != 0;
  }

  int fd_;
  TerminalInputMode mode_;
  terminal::KeyDecoder decoder_;
  terminal::KeyDecoder::Keys keys_;
};

}  // namespace

std::optional<int> CataloguerRequestFd() {
  const char* text = std::getenv("DISKCAT_KEY_REQUEST_FD");
  if (text == nullptr || *text == '\0' || std::string(text).find_first_not_of("0123456789") != std::string::npos ||
      std::string(text).size() > 9) {
    return std::nullopt;
  }
  const int fd = std::atoi(text);
  const int flags = ::fcntl(fd, F_GETFD);
  if (flags == -1) return std::nullopt;
  // Nothing this interpreter might start has any business on the cataloguer's console.
  if ((flags & FD_CLOEXEC) == 0 && ::fcntl(fd, F_SETFD, flags | FD_CLOEXEC) != 0) return std::nullopt;
  return fd;
}

std::unique_ptr<KeySource> KeysFor(int in_fd) {
  // Input redirected from a file is read as it is, whoever runs the interpreter.
  if (in_fd == STDIN_FILENO) {
    if (const std::optional<int> request_fd = CataloguerRequestFd()) {
      return std::make_unique<RequestedKeys>(*request_fd, in_fd);
    }
  }
  if (::isatty(in_fd) == 1) return std::make_unique<TerminalKeys>(in_fd);
  return std::make_unique<StreamKeys>(in_fd);
}

}  // namespace diskcat::cmd
