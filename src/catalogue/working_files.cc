/*
 * Renames the catalogue an earlier run left behind to a free backup name and reports how that
 * ended as a Backup.
 */
#include "catalogue/working_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <utility>

#include "catalogue/backup_name.h"
#include "posix/atomic_replace.h"
#include "posix/directory_sync.h"
#include "dos/dos_path.h"

namespace diskcat::catalogue {

Backup BackUpOutputCatalogue() {
  const std::string catalogue = dos::ResolveDosPath(kOutputCatalogue).path;
  struct stat info;
  if (::stat(catalogue.c_str(), &info) != 0) {
    if (errno == ENOENT) return {};
    return {BackupOutcome::kFailed, "", posix::ErrorOf(errno, catalogue)};
  }
  // An empty catalogue stays where it is and uses up no backup name.
  if (info.st_size == 0) return {};
  const std::optional<std::string> name = FirstFreeBackupName();
  if (!name) return {BackupOutcome::kNoFreeName, "", {}};
  if (posix::Error error = posix::RenameWithoutReplacing(catalogue, *name); !error.ok()) {
    return {BackupOutcome::kFailed, "", std::move(error)};
  }
  // The rename has already happened, so the name goes back with the error to tell where the
  // catalogue now is.
  if (posix::Error error = posix::SyncDirectory("."); !error.ok()) return {BackupOutcome::kFailed, *name, std::move(error)};
  return {BackupOutcome::kKept, *name, {}};
}

}  // namespace diskcat::catalogue
