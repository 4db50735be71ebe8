#include "catalogue/working_files.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "services/dos_path.h"
#include "services/system_error.h"

namespace diskcat {

void BackUpOutputCatalogue() {
  const std::string catalogue = ResolveDosPath(kOutputCatalogue).path;
  struct stat info;
  if (::stat(catalogue.c_str(), &info) != 0 || info.st_size == 0) return;
  const std::string backup = ResolveDosPath(kOutputCatalogueBackup).path;
  if (std::rename(catalogue.c_str(), backup.c_str()) != 0) throw SystemError(ErrorFromErrno(errno));
}

}  // namespace diskcat
