// diskcat-find: which diskette holds a file, from the catalogues that diskcat writes.

#include <malloc.h>

#include <csignal>
#include <cstdio>
#include <exception>
#include <new>

#include "find/catalogue_search.h"
#include "find/find_options.h"
#include "find/volume_list.h"
#include "posix/signals.h"
#include "cli/version.h"

int main(int argc, char** argv) {
  const diskcat::find::FindCommand command = diskcat::find::ParseFindCommand(argc, argv);
  switch (command.action) {
    case diskcat::find::FindCommand::Action::kHelp:
      std::fputs(diskcat::find::kFindUsage, stdout);
      return 0;
    case diskcat::find::FindCommand::Action::kVersion:
      std::printf("diskcat-find %s\n", diskcat::cli::kVersion);
      return 0;
    case diskcat::find::FindCommand::Action::kUsageError:
      std::fprintf(stderr, "diskcat-find: %s\n(diskcat-find --help tells more)\n", command.error.c_str());
      return 2;
    case diskcat::find::FindCommand::Action::kSearch:
      break;
  }
  // The findings of a range are large blocks that threads hand over to each other: each is mapped
  // on its own and given back to the system when freed, not kept in the allocator's pools.
  mallopt(M_MMAP_THRESHOLD, 1 << 20);
  try {
    // A closed pipe (diskcat-find ... | head) ends the output quietly, as EPIPE.
    diskcat::posix::IgnoreSignal(SIGPIPE);
    if (command.options.volumes) return diskcat::find::RunVolumeList(command.options, 1, stderr);
    return diskcat::find::RunFind(command.options, 1, stderr);
  } catch (const std::bad_alloc&) {
    std::fputs("diskcat-find: out of memory\n", stderr);
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "diskcat-find: %s\n", failure.what());
  }
  return 2;
}
