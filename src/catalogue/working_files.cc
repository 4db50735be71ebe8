#include "catalogue/working_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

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
    return {BackupOutcome::kFailed, "", errno};
  }
  if (info.st_size == 0) return {};
  const std::optional<std::string> name = FirstFreeBackupName();
  if (!name) return {BackupOutcome::kNoFreeName, "", 0};
  if (const int error = posix::RenameWithoutReplacing(catalogue, *name).code()) {
    return {BackupOutcome::kFailed, "", error};
  }
  if (const int error = posix::SyncDirectory(".").code()) return {BackupOutcome::kFailed, *name, error};
  return {BackupOutcome::kKept, *name, 0};
}

}  // namespace diskcat::catalogue
