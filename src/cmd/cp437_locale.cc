/*
 * Builds a throwaway glibc locale by running localedef into a fresh directory under TMPDIR or
 * /tmp, and removes that directory again when the object goes.
 */
#include "cmd/cp437_locale.h"

#include <ftw.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "cmd/child_run.h"
#include "services/exec_vectors.h"

namespace diskcat::cmd {
namespace {

int RemoveEntry(const char* path, const struct stat*, int, struct FTW*) { return ::remove(path); }

std::string TemporaryRoot() {
  const char* root = std::getenv("TMPDIR");
  return root != nullptr && *root != '\0' ? root : "/tmp";
}

}  // namespace

Cp437Locale::~Cp437Locale() {
  // Depth first, so that a directory is already empty when remove reaches it; FTW_PHYS keeps the
  // walk from following symbolic links.
  if (!directory_.empty()) ::nftw(directory_.c_str(), RemoveEntry, 8, FTW_DEPTH | FTW_PHYS);
}

std::optional<std::string> Cp437Locale::Make() {
  std::string pattern = TemporaryRoot() + "/diskcat-locale-XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) {
    return "cannot make a directory for the code page 437 locale: " + std::string(std::strerror(errno));
  }
  // Set before localedef runs, so that the destructor also clears up after a locale that could not
  // be made.
  directory_ = pattern;
  // The C locale's definitions with code page 437 as its character set (glibc's IBM437).
  const ChildOutcome made = RunChild({"localedef", "-i", "C", "-f", "IBM437", directory_ + "/" + kName},
                                     EnvironmentWith({{"LC_ALL", "C"}}));
  if (!made.succeeded) return "cannot make the code page 437 locale: " + made.cause;
  return std::nullopt;
}

}  // namespace diskcat::cmd
