#pragma once
// The output of a sink as the program writes it, through a real descriptor, read back whole.

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "find/hit.h"

namespace diskcat::find {

class Written {
 public:
  Written() : file_(std::tmpfile()), output_(fileno(file_)) {}
  ~Written() { std::fclose(file_); }
  Written(const Written&) = delete;
  Written& operator=(const Written&) = delete;

  Output& output() { return output_; }
  std::string Text() {
    struct stat info;
    if (::fstat(fileno(file_), &info) != 0) return "<unreadable>";
    std::string text(static_cast<std::size_t>(info.st_size), '\0');
    text.resize(static_cast<std::size_t>(::pread(fileno(file_), text.data(), text.size(), 0)));
    return text;
  }

 private:
  std::FILE* file_;
  Output output_;
};

}  // namespace diskcat::find
