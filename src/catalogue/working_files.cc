#include "catalogue/working_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "catalogue/backup_name.h"
#include "posix/directory_sync.h"
#include "dos/dos_path.h"

namespace diskcat::catalogue {
namespace {

// Renames `from` to `to` unless `to` exists; 0 or the errno of the failure. File systems without
// the no-replace rename get a hard link and an unlink, which cannot replace either.
int RenameWithoutReplacing(const std::string& from, const std::string& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return errno;
  if (::link(from.c_str(), to.c_str()) != 0) return errno;
  if (::unlink(from.c_str()) == 0) return 0;
  const int error = errno;
  ::unlink(to.c_str());
  return error;
}

}  // namespace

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
  if (const int error = RenameWithoutReplacing(catalogue, *name)) return {BackupOutcome::kFailed, "", error};
  if (const int error = posix::SyncDirectory(".")) return {BackupOutcome::kFailed, *name, error};
  return {BackupOutcome::kKept, *name, 0};
}

}  // namespace diskcat::catalogue
