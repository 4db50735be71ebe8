#include "cmd/del_command.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "catalogue/catalogue_door.h"
#include "cmd/dos_messages.h"
#include "dos/dos_path.h"

namespace diskcat::cmd {

int RunDel(const std::vector<std::string>& args, const CommandIo& io) {
  if (args.empty()) {
    SayLine(io.out, "Required parameter missing");
    return 1;
  }
  if (args.size() > 1) {
    SayLine(io.out, "Too many parameters - " + args[1]);
    return 1;
  }
  const dos::ResolvedPath resolved = dos::ResolveDosPath(args[0]);
  struct stat info;
  if (::lstat(resolved.path.c_str(), &info) != 0) {
    SayLine(io.out, resolved.directory_missing ? "Path not found" : "File not found");
    return 1;
  }
  // A file whose append was cut short is made whole before it goes, so that no record is left
  // behind for a file that is gone.
  if (const posix::Error problem = catalogue::SettleCatalogue(resolved.path); !problem.ok()) {
    SayLine(io.err, problem.Message());
    return 1;
  }
  // DOS deletes files only; a directory is refused as it would be there.
  if (S_ISDIR(info.st_mode) || ::unlink(resolved.path.c_str()) != 0) {
    SayLine(io.out, S_ISDIR(info.st_mode) ? "Access denied" : MessageForErrno(errno));
    return 1;
  }
  return 0;
}

}  // namespace diskcat::cmd
