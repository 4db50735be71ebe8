#include "posix/sandbox_role.h"

#include <string_view>

namespace diskcat::posix {
namespace {

// A role's process is named "diskcat-role:NAME", which is also what ps shows for it. No command
// line a user types starts with it: the program's own name comes first there.
constexpr std::string_view kMarkerPrefix = "diskcat-role:";

// The roles are registered while static objects are made, before main: a plain list, no allocation.
const SandboxRole*& FirstRole() {
  static const SandboxRole* first = nullptr;
  return first;
}

}  // namespace

SandboxRole::SandboxRole(const char* name, Body body) : name_(name), body_(body), next_(FirstRole()) {
  FirstRole() = this;
}

std::string SandboxRole::Marker() const { return std::string(kMarkerPrefix) + name_; }

std::optional<int> RunRoleIfRequested(int argc, char** argv) {
  if (argc < 1 || argv[0] == nullptr) return std::nullopt;
  const std::string_view first = argv[0];
  if (!first.starts_with(kMarkerPrefix)) return std::nullopt;
  const std::string_view name = first.substr(kMarkerPrefix.size());
  for (const SandboxRole* role = FirstRole(); role != nullptr; role = role->next_) {
    if (name == role->name_) return role->body_(std::span<char* const>(argv + 1, static_cast<std::size_t>(argc - 1)));
  }
  return 125;
}

}  // namespace diskcat::posix
