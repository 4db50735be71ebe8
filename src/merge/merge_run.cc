#include "merge/merge_run.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <system_error>

#include "catalogue/catalogue_reader.h"
#include "merge/block_writer.h"
#include "merge/master_lock.h"
#include "merge/master_replacement.h"
#include "merge/merged_master.h"
#include "merge/new_listings.h"

namespace diskcat {
namespace {

constexpr int kMerged = 0, kRefused = 2;

// Why the merge does not happen; MASTER is as it was.
struct Refusal {
  std::string message;
};

// MASTER opened and, unless only read, locked against another merge.
std::unique_ptr<MasterLock> LockMaster(const MergeOptions& options) {
  try {
    return std::make_unique<MasterLock>(options.master,
                                        options.create ? MasterLock::Missing::kAllow : MasterLock::Missing::kRefuse,
                                        options.dry_run ? MasterLock::Lock::kNone : MasterLock::Lock::kExclusive);
  } catch (const MasterBusy&) {
    throw Refusal{"another merge of " + options.master + " is running"};
  } catch (const std::system_error& failure) {
    if (failure.code().value() == ENOENT) {
      throw Refusal{options.master + ": no such master catalogue (--create starts a new one)"};
    }
    throw Refusal{options.master + ": " + std::strerror(failure.code().value())};
  }
}

// A run that is MASTER itself (by any name) would merge a catalogue into itself.
void CheckRunIsNotMaster(const std::string& run, const std::optional<struct stat>& master, const std::string& name) {
  struct stat info;
  if (::stat(run.c_str(), &info) != 0) throw Refusal{run + ": " + std::strerror(errno)};
  if (master && info.st_dev == master->st_dev && info.st_ino == master->st_ino) {
    throw Refusal{run + ": is the master catalogue " + name + " itself"};
  }
}

NewListings ReadRuns(const MergeOptions& options, const std::optional<struct stat>& master) {
  NewListings listings;
  for (const std::string& run : options.runs) {
    CheckRunIsNotMaster(run, master, options.master);
    try {
      listings.ReadRun(run);
    } catch (const CatalogueError& failure) {
      throw Refusal{run + ":" + std::to_string(failure.line()) + ": " + failure.what()};
    } catch (const std::system_error& failure) {
      throw Refusal{run + ": " + std::strerror(failure.code().value())};
    }
  }
  return listings;
}

std::string Summary(const std::string& master, const MergeOutcome& outcome) {
  return master + ": " + std::to_string(outcome.added) + " added, " + std::to_string(outcome.replaced) +
         " replaced, " + std::to_string(outcome.unchanged) + " unchanged (" + std::to_string(outcome.diskettes()) +
         " diskettes)";
}

MergeOutcome Merge(const MergeOptions& options, const MasterLock& master, NewListings& listings) {
  try {
    if (options.dry_run) return WriteMergedMaster(master.master_fd(), listings, nullptr);
    MasterReplacement replacement(options.master, master.status());
    BlockWriter writer(replacement.fd());
    MergeOutcome outcome = WriteMergedMaster(master.master_fd(), listings, &writer);
    replacement.Commit();
    return outcome;
  } catch (const CatalogueError& failure) {
    throw Refusal{options.master + ":" + std::to_string(failure.line()) + ": " + failure.what()};
  } catch (const std::system_error& failure) {
    throw Refusal{"cannot write the new " + options.master + ": " + std::strerror(failure.code().value())};
  }
}

void PrintDryRun(const MergeOutcome& outcome, std::FILE* out) {
  for (const std::string& name : outcome.replaced_names) std::fprintf(out, "would replace %s\n", name.c_str());
  for (const std::string& name : outcome.added_names) std::fprintf(out, "would add %s\n", name.c_str());
}

}  // namespace

int RunMerge(const MergeOptions& options, std::FILE* out, std::FILE* errors) {
  try {
    const std::unique_ptr<MasterLock> master = LockMaster(options);
    NewListings listings = ReadRuns(options, master->status());
    const MergeOutcome outcome = Merge(options, *master, listings);
    if (options.dry_run) PrintDryRun(outcome, out);
    std::fprintf(out, "%s%s\n", Summary(options.master, outcome).c_str(),
                 options.dry_run ? " (dry run: nothing changed)" : "");
    return kMerged;
  } catch (const Refusal& refusal) {
    std::fprintf(errors, "diskcat-merge: %s; nothing changed\n", refusal.message.c_str());
    return kRefused;
  }
}

}  // namespace diskcat
