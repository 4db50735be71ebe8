#pragma once
// One entry that a search found, and the sink that its output goes to.

#include <string>
#include <string_view>

#include "catalogue/catalogue_reader.h"
#include "index/index_reader.h"
#include "posix/buffered_writer.h"

namespace diskcat::find {

struct Hit {
  std::string_view catalogue;  // the file name as given on the command line, as shown
  std::string_view volume;     // the name inside the brackets, code page 437
  std::string_view path;       // the subdirectory ("" for the root), code page 437
  catalogue::EntryFields entry;
  bool with_catalogue = false;  // the text format names the catalogue too (several were given)
  // From an index: the entry with its contents, and its diskette; null from a catalogue.
  const index::IndexEntry* contents = nullptr;
  const index::IndexDiskette* diskette = nullptr;
  bool with_contents = false;  // CSV: the columns of contents are there (an index is searched)
  bool with_image = false;     // text: the image file is named too (--image)
};

// Output collected in a large buffer and written in blocks. Throws posix::Failure (naming no
// file) when the output cannot be written.
class Output {
 public:
  explicit Output(int fd) : writer_(fd, kFlushSize) {}
  std::string& text() { return writer_.pending(); }
  // Writes the buffer once it is large.
  void MaybeFlush() { Check(writer_.MaybeFlush()); }
  void Flush() { Check(writer_.Flush()); }

 private:
  static constexpr std::size_t kFlushSize = 1 << 16;
  static void Check(const posix::Error& err);
  posix::BufferedWriter writer_;
};

}  // namespace diskcat::find
