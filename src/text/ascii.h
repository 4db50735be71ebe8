#pragma once
// The one ASCII capitalising rule of the system: a to z become A to Z, every other byte stays.

#include <string>

namespace diskcat::text {

constexpr char AsciiUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

inline std::string Capitalised(std::string text) {
  for (char& c : text) c = AsciiUpper(c);
  return text;
}

}  // namespace diskcat::text
