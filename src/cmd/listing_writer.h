#pragma once
// A listing written as it is made, in blocks, so that a whole tree never has to be held in
// memory. A listing cut short in a file would read as a whole one, so one that cannot be
// written whole is taken back: the file is cut to where the listing began.

#include <string>
#include <string_view>
#include <sys/types.h>

#include "listing/listing_sink.h"
#include "posix/buffered_writer.h"

namespace diskcat::cmd {

class ListingWriter : public listing::ListingSink {
 public:
  explicit ListingWriter(int fd);

  void Add(std::string_view text) override;
  // Writes what is left. Returns 0, or the errno of the first failed write, the listing then
  // taken back.
  int Finish();
  // Takes back what has been written: the listing will not be whole.
  void Abandon();

 private:
  void Flush();

  int fd_;
  off_t start_;
  posix::BufferedWriter writer_;
  int error_ = 0;
};

}  // namespace diskcat::cmd
