#pragma once
// A locale whose character set is code page 437, made with localedef in a temporary directory for
// as long as this object lives. mlabel reads its argument in the character set of its locale and
// counts the label's length in the bytes of that set; in this locale every code page 437
// character is the one byte it is on the diskette, so a label of 11 characters is 11 bytes.

#include <optional>
#include <string>

namespace diskcat::cmd {

class Cp437Locale {
 public:
  static constexpr const char* kName = "C.IBM437";

  Cp437Locale() = default;
  ~Cp437Locale();
  Cp437Locale(const Cp437Locale&) = delete;
  Cp437Locale& operator=(const Cp437Locale&) = delete;

  // Makes the locale; returns the cause when it cannot be made.
  std::optional<std::string> Make();
  // What LOCPATH is to be for a program that is to use it.
  const std::string& directory() const { return directory_; }

 private:
  std::string directory_;
};

}  // namespace diskcat::cmd
