/*
 * Picks the interpreter's path from the environment first, then from the given directory.
 */
#include "shell/interpreter_path.h"

namespace diskcat::shell {
namespace {

constexpr char kDefaultInterpreter[] = "diskcat-cmd";

}  // namespace

std::string InterpreterPath(console::Environment& environment, const std::string& own_directory) {
  if (auto comspec = environment.Get("COMSPEC"); comspec && !comspec->empty()) return *comspec;
  if (own_directory.empty()) return kDefaultInterpreter;
  // The root directory keeps its slash: "/" gives "/diskcat-cmd", "/opt" gives "/opt/diskcat-cmd".
  if (own_directory.back() == '/') return own_directory + kDefaultInterpreter;
  return own_directory + "/" + kDefaultInterpreter;
}

}  // namespace diskcat::shell
