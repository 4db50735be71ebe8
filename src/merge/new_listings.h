#pragma once
// The diskettes of the run catalogues, in the order they first appear, each with its newest
// listing: a later listing of the same volume name replaces an earlier one. Each "[]" diskette
// stays one of its own. Held in memory: runs are the catalogues of a few boxes.

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "catalogue/catalogue_door.h"

namespace diskcat::merge {

struct NewListing {
  std::string volume_line;  // "[NAME]"
  std::string lines;        // the whole listing, volume line first, every line with CR LF
  bool placed = false;      // written in place of a MASTER diskette
  bool removal = false;     // no listing: the diskette is taken out of MASTER
};

// "why" a removal cannot be done.
class RemovalRefused : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class NewListings {
 public:
  // Reads one run catalogue through the catalogue door and returns its notice ("" or what to say
  // on standard error). Throws CatalogueError (line and reason) when it is none, or posix::Failure
  // (the catalogue door's refusal, naming the file) when it cannot be opened.
  std::string ReadRun(const std::string& file, catalogue::CatalogueAccess access);

  // Asks for the MASTER diskette of this volume line ("[NAME]") to be taken out. Throws
  // RemovalRefused when a run lists that name: removing and replacing it at once is a slip.
  void Remove(const std::string& volume_line);

  // The listing that takes the place of a MASTER diskette with this volume line, or null.
  NewListing* ReplacementFor(std::string_view volume_line);
  // Whether a run lists this volume line (never "[]"). Safe to call from several threads.
  bool Lists(std::string_view volume_line) const;

  std::vector<NewListing>& all() { return listings_; }

 private:
  void Start(std::string_view volume_line);

  std::vector<NewListing> listings_;
  std::unordered_map<std::string, std::size_t> index_of_name_;
  std::size_t current_ = 0;
};

}  // namespace diskcat::merge
