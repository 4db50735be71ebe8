#pragma once
// Dialog answers are read as one capital letter.

#include <string>

namespace diskcat {

inline std::string Capitalised(std::string key) {
  for (char& c : key) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return key;
}

}  // namespace diskcat
