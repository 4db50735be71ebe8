// diskcat-find: which diskette holds a file, from the catalogues that diskcat writes.

#include <malloc.h>

#include <cstdio>
#include <optional>
#include <exception>
#include <new>

#include "find/catalogue_search.h"
#include "find/find_options.h"
#include "find/volume_list.h"
#include "posix/signals.h"
#include "cli/command_answer.h"

int main(int argc, char** argv) {
  diskcat::posix::EndOnClosedPipe();
  const diskcat::find::FindCommand command = diskcat::find::ParseFindCommand(argc, argv);
  if (const std::optional<int> status =
          diskcat::cli::AnswerCommandLine("diskcat-find", diskcat::find::kFindUsage, command.action, command.error)) {
    return *status;
  }
  // The findings of a range are large blocks that threads hand over to each other: each is mapped
  // on its own and given back to the system when freed, not kept in the allocator's pools.
  mallopt(M_MMAP_THRESHOLD, 1 << 20);
  try {
    if (command.options.volumes) return diskcat::find::RunVolumeList(command.options, 1, stderr);
    return diskcat::find::RunFind(command.options, 1, stderr);
  } catch (const std::bad_alloc&) {
    std::fputs("diskcat-find: out of memory\n", stderr);
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "diskcat-find: %s\n", failure.what());
  }
  return 2;
}
