#pragma once
// The one reader of catalogue files ("dirz.udt", master catalogues) for the programs that search
// and merge them: each line with what it means, read as a stream in bounded memory. A catalogue is
// a sequence of diskettes, each a bracketed volume name followed by the kept lines of its `dir`
// listing. Everything in the file is treated as hostile until checked.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

#include "catalogue/line_stream.h"
#include "posix/error.h"

namespace diskcat::catalogue {

enum class LineKind {
  kVolume,            // "[NAME]" or "[]": a diskette's entry starts
  kEntry,             // a file or directory line in `dir` form
  kDirectoryHeading,  // " Directory of A:\PATH" of a listing with subdirectories
  kSummary,           // "    N file(s)    BYTES bytes"
  kFreeBytes,         // "   FREE bytes free"
  kTotalHeading,      // "Total files listed:"
  kFileNotFound,      // "File not found": an empty root directory
  kEmpty,             // an empty line, which carries nothing
  kUnreadable,        // anything else: reported by the caller, never dropped silently
  kNotExamined,       // a line inside a diskette that a reader of volume lines only passed over
};

// How closely a reader looks at the lines inside a diskette.
enum class ReadDetail { kEveryLine, kVolumeLinesOnly };

// The fields of an entry line, as views into the line.
struct EntryFields {
  std::string_view name;       // up to 8 bytes, trailing blanks removed
  std::string_view extension;  // up to 3 bytes, trailing blanks removed
  std::string_view long_name;  // empty when the line has none
  bool is_directory = false;
  std::uint64_t size = 0;                     // 0 for a directory
  int year = 0, month = 0, day = 0;           // year in four digits: 80-99 are 19xx, 00-79 20xx
  int hour = 0, minute = 0;                   // hour 0-23 and more for a damaged time
  bool IsDotEntry() const { return is_directory && extension.empty() && (name == "." || name == ".."); }
};

// What one line of a catalogue is. `entry` is filled for an entry line (and may be changed for
// others). A line that could be read both as an entry and as a bracketed name is an entry.
// Without `with_values`, an entry's shape is checked whole but only its names and whether it is a
// directory are filled in.
LineKind ClassifyLine(std::string_view line, EntryFields* entry, bool with_values = true);

// The name inside a volume line's brackets.
inline std::string_view VolumeNameOf(std::string_view volume_line) {
  return volume_line.substr(1, volume_line.size() - 2);
}

// The path of a " Directory of A:\PATH" line: "PATH".
std::string_view DirectoryPathOf(std::string_view heading_line);

// The file is no catalogue (a listing line before the first bracketed name, binary data, a
// directory) or could not be read. `line` is the 1-based line it was found at; what() is the
// reason. A read that failed keeps its error, for the program to word: error() is ok otherwise.
class CatalogueError : public std::runtime_error {
 public:
  CatalogueError(std::uint64_t line, const std::string& reason) : std::runtime_error(reason), line_(line) {}
  CatalogueError(std::uint64_t line, const posix::Error& error)
      : std::runtime_error(error.Reason()), line_(line), error_(error) {}
  std::uint64_t line() const { return line_; }
  const posix::Error& error() const { return error_; }

 private:
  std::uint64_t line_;
  posix::Error error_;
};

struct CatalogueLine {
  LineKind kind = LineKind::kEmpty;
  std::string_view text;    // the line as read, valid until the next call
  std::uint64_t number = 0;  // 1-based
  EntryFields entry;        // for kEntry
};

class CatalogueReader {
 public:
  // Reads the open file `fd` (the caller's). Throws CatalogueError when `fd` is a directory.
  explicit CatalogueReader(int fd, ReadDetail detail = ReadDetail::kEveryLine);
  // Reads the first `end` bytes of the regular file `fd` only (as the catalogue door gives them).
  CatalogueReader(int fd, std::uint64_t end, ReadDetail detail = ReadDetail::kEveryLine);

  // The next line; false at the end of the file. Throws CatalogueError when the file shows it is
  // no catalogue.
  bool Next(CatalogueLine& line);

  // The current diskette's volume line ("[NAME]"), and the subdirectory path of the entries that
  // follow ("" for the root, "LETTERS\OLD" after " Directory of A:\LETTERS\OLD").
  const std::string& volume() const { return volume_; }
  const std::string& path() const { return path_; }
  // Where the line last returned lies in the file, and whether it lies there as it was returned.
  const LineStream& lines() const { return lines_; }

 private:
  LineKind KindOf(std::string_view text, EntryFields* entry) const;

  LineStream lines_;
  ReadDetail detail_;
  std::string volume_, path_;
  bool volume_seen_ = false;
};

}  // namespace diskcat::catalogue
