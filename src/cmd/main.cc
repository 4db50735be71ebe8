#include "cmd/interpreter.h"
#include "posix/sandbox_role.h"

int main(int argc, char** argv) {
  // First of all: this program is also the sandboxed reader of the images that libdsk decodes.
  if (const std::optional<int> status = diskcat::posix::RunRoleIfRequested(argc, argv)) return *status;
  return diskcat::cmd::InterpreterMain(argc, argv);
}
