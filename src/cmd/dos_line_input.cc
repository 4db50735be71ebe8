#include "cmd/dos_line_input.h"

#include "services/text_limit.h"

namespace diskcat::cmd {
namespace {

constexpr std::uint8_t kExtendedKey = 0;
constexpr std::uint8_t kBackspace = 8;
constexpr std::uint8_t kLineFeed = 10;
constexpr std::uint8_t kEnter = 13;
constexpr std::uint8_t kEscape = 27;
constexpr std::uint8_t kDelete = 127;

}  // namespace

bool DosLineInput::Apply(std::uint8_t key, std::string& line) {
  switch (key) {
    case kEnter:
    case kLineFeed:
      echo_.Control("\r\n");
      return true;
    case kBackspace:
    case kDelete:
      if (!line.empty()) {
        line.pop_back();
        echo_.Control("\b \b");
      }
      return false;
    case kEscape:
      line.clear();
      echo_.Control("\\\r\n");
      return false;
    case kExtendedKey: return false;
    default: break;
  }
  if (key < 32) return false;
  if (line.size() >= kLongestText) {
    echo_.Control("\a");
    return false;
  }
  line.push_back(static_cast<char>(key));
  echo_.Typed(static_cast<char>(key));
  return false;
}

std::optional<std::string> DosLineInput::ReadLine() {
  std::string line;
  bool any_key = false;
  while (const std::optional<std::uint8_t> key = keys_.NextKey()) {
    const bool follows_carriage_return = after_carriage_return_ && !any_key;
    after_carriage_return_ = false;
    if (*key == kLineFeed && follows_carriage_return) continue;
    any_key = true;
    if (Apply(*key, line)) {
      after_carriage_return_ = *key == kEnter;
      return line;
    }
  }
  if (!any_key) return std::nullopt;
  return line;
}

}  // namespace diskcat::cmd
