#pragma once
// Where a listing goes as it is made: a file (diskcat-cmd's output), or memory (a scan of many
// images). A whole tree is handed over in pieces, so that it never has to be held at once.

#include <string_view>

namespace diskcat::listing {

class ListingSink {
 public:
  virtual ~ListingSink() = default;
  virtual void Add(std::string_view text) = 0;
};

}  // namespace diskcat::listing
