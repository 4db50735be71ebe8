/*
 * Turns key codes into an edited line, echoing each change as it is made. ReadLine pulls the keys
 * and hands them to Apply, which alters the line and tells whether it has ended. The carriage
 * return flag outlives a call, because the line feed that belongs to it arrives in the next one.
 */
#include "cmd/dos_line_input.h"

#include "text/text_limit.h"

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
      // With nothing typed there is no echo either, so the cursor cannot back over a prompt.
      if (!line.empty()) {
        // A control code took two columns: its caret and its letter.
        echo_.Control(static_cast<unsigned char>(line.back()) < 32 ? "\b \b\b \b" : "\b \b");
        line.pop_back();
      }
      return false;
    case kEscape:
      line.clear();
      echo_.Control("\\\r\n");
      return false;
    case kExtendedKey: return false;
    default: break;
  }
  // Tested after the editing keys, so a full line can still be ended, shortened or cancelled.
  if (line.size() >= text::kLongestText) {
    echo_.Control("\a");
    return false;
  }
  line.push_back(static_cast<char>(key));
  if (key < 32) {
    // Shown as DOS shows it, a caret and the letter, never sent to the terminal as it is.
    const char shown[] = {'^', static_cast<char>('@' + key)};
    echo_.Control(std::string_view(shown, sizeof shown));
  } else {
    echo_.Typed(static_cast<char>(key));
  }
  return false;
}

std::optional<std::string> DosLineInput::ReadLine() {
  std::string line;
  bool any_key = false;
  while (const std::optional<std::uint8_t> key = keys_.NextKey()) {
    const bool follows_carriage_return = after_carriage_return_ && !any_key;
    after_carriage_return_ = false;
    // The skipped line feed does not count as a key, so input that ends right after it gives
    // nullopt, not an empty line.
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
