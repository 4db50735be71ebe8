#pragma once
// The run catalogue a scan adds to: locked for the scan, an unfinished append of an earlier run
// settled before it is read, and blocks appended in batches, each batch all or nothing (the
// append with its rollback record), so that a kill leaves it whole.

#include <sys/stat.h>

#include <string>
#include <string_view>

#include "posix/unique_fd.h"
#include "scan/catalogue_index.h"

namespace diskcat::scan {

// Refuses a name that is a symbolic link, before anything is made or read: the append, which
// never follows one, would fail only at the first batch. Throws ScanFatal.
void CheckRunFileName(const std::string& path);

class RunFile {
 public:
  // Creates RUN.CAT when missing. Throws ScanFatal.
  explicit RunFile(const std::string& path);

  // Adds what the file holds to `index`.
  void ReadInto(CatalogueIndex& index);
  // Queues a block for the next batch.
  void Add(std::string_view block) { pending_.append(block); }
  std::size_t pending_bytes() const { return pending_.size(); }
  // Appends the queued blocks. Throws ScanFatal, the file then as it was before the batch.
  void Flush();

  const struct stat& status() const { return status_; }

 private:
  std::string path_;
  posix::UniqueFd fd_;
  struct stat status_;
  std::string pending_;
};

}  // namespace diskcat::scan
