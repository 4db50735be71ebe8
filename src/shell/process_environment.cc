/*
 * Looks variables up with getenv at each call.
 */
#include "shell/process_environment.h"

#include <cstdlib>

namespace diskcat::shell {

std::optional<std::string> ProcessEnvironment::Get(const std::string& name) {
  const char* value = std::getenv(name.c_str());
  if (value == nullptr) return std::nullopt;
  // Copied because a later setenv may invalidate the pointer.
  return std::string(value);
}

}  // namespace diskcat::shell
