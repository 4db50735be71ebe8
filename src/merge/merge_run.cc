#include "merge/merge_run.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <system_error>

#include "catalogue/catalogue_door.h"
#include "catalogue/catalogue_reader.h"
#include "merge/block_writer.h"
#include "merge/master_lock.h"
#include "merge/master_replacement.h"
#include "merge/merged_master.h"
#include "merge/new_listings.h"
#include "posix/error.h"

namespace diskcat::merge {
namespace {

constexpr int kMerged = 0, kRefused = 2;

// Why the merge does not happen; MASTER is as it was.
struct Refusal {
  std::string message;
};

Refusal RefusalOf(const posix::Error& error) { return Refusal{error.Message()}; }

// MASTER opened and, unless only read, locked against another merge.
std::unique_ptr<MasterLock> LockMaster(const MergeOptions& options) {
  try {
    return std::make_unique<MasterLock>(options.master,
                                        options.create ? MasterLock::Missing::kAllow : MasterLock::Missing::kRefuse,
                                        options.dry_run ? MasterLock::Lock::kNone : MasterLock::Lock::kExclusive);
  } catch (const MasterBusy&) {
    throw Refusal{"another merge of " + options.master + " is running"};
  } catch (const MasterUnreadable& failure) {
    throw Refusal{failure.what()};
  } catch (const std::system_error& failure) {
    if (failure.code().value() == ENOENT) {
      throw Refusal{options.master + ": no such master catalogue (--create starts a new one)"};
    }
    throw RefusalOf(posix::ErrorOf(failure.code().value(), options.master));
  }
}

// A run that is MASTER itself (by any name) would merge a catalogue into itself.
void CheckRunIsNotMaster(const std::string& run, const std::optional<struct stat>& master, const std::string& name) {
  struct stat info;
  if (::stat(run.c_str(), &info) != 0) {
    const int failure = errno;
    throw RefusalOf(posix::ErrorOf(failure, run));
  }
  if (master && info.st_dev == master->st_dev && info.st_ino == master->st_ino) {
    throw Refusal{run + ": is the master catalogue " + name + " itself"};
  }
}

NewListings ReadRuns(const MergeOptions& options, const std::optional<struct stat>& master, std::FILE* errors) {
  NewListings listings;
  for (const std::string& run : options.runs) {
    CheckRunIsNotMaster(run, master, options.master);
    try {
      const std::string notice =
          listings.ReadRun(run, options.dry_run ? catalogue::CatalogueAccess::kReadOnly : catalogue::CatalogueAccess::kSettle);
      if (!notice.empty()) std::fprintf(errors, "diskcat-merge: %s\n", notice.c_str());
    } catch (const catalogue::CatalogueError& failure) {
      throw Refusal{run + ":" + std::to_string(failure.line()) + ": " + failure.what()};
    } catch (const RunUnreadable& failure) {
      throw Refusal{failure.what()};
    }
  }
  for (const std::string& removal : options.removals) {
    try {
      listings.Remove(removal);
    } catch (const RemovalRefused& failure) {
      throw Refusal{failure.what()};
    }
  }
  return listings;
}

// A master the user made read-only is not replaced behind their back (as cp would not).
void CheckMasterMayBeReplaced(const MergeOptions& options, const std::optional<struct stat>& master) {
  if (options.dry_run || options.force || !master || (master->st_mode & 0222) != 0) return;
  throw Refusal{options.master + ": is read-only; --force replaces it all the same"};
}

std::string Summary(const MergeOptions& options, const MergeOutcome& outcome) {
  const std::string removed = options.removals.empty() ? "" : std::to_string(outcome.removed) + " removed, ";
  return options.master + ": " + std::to_string(outcome.added) + " added, " + std::to_string(outcome.replaced) +
         " replaced, " + removed + std::to_string(outcome.unchanged) + " unchanged (" +
         std::to_string(outcome.diskettes()) + " diskettes)";
}

// Every diskette asked to be removed must be in MASTER: a mistyped name changes nothing.
void CheckRemovalsFound(const MergeOptions& options, const MergeOutcome& outcome) {
  if (outcome.not_in_master.empty()) return;
  std::string names;
  for (const std::string& name : outcome.not_in_master) names += (names.empty() ? "" : ", ") + name;
  throw Refusal{options.master + ": holds no diskette " + names + " to remove"};
}

MergePlan Plan(const MergeOptions& options, const MasterLock& master, NewListings& listings) {
  try {
    return PlanMerge(master.master_fd(), master.end(), listings);
  } catch (const catalogue::CatalogueError& failure) {
    throw Refusal{options.master + ":" + std::to_string(failure.line()) + ": " + failure.what()};
  }
}

// Writes the new master; returns the backup's name ("" when there was no master).
std::string Replace(const MergeOptions& options, const MasterLock& master, const MergePlan& plan,
                    NewListings& listings) {
  try {
    MasterReplacement replacement(options.master, master.status());
    BlockWriter writer(replacement.fd());
    WriteMergedMaster(master.master_fd(), master.end(), plan, listings, writer);
    return replacement.Commit();
  } catch (const catalogue::CatalogueError& failure) {
    throw Refusal{options.master + ":" + std::to_string(failure.line()) + ": " + failure.what()};
  } catch (const std::system_error& failure) {
    throw Refusal{"cannot write the new " + posix::ErrorOf(failure.code().value(), options.master).Message()};
  }
}

// Past a screenful, a replacement's files are counted rather than named.
constexpr std::size_t kNamedFiles = 20;

void PrintFiles(std::FILE* out, char sign, const std::vector<std::string>& files) {
  for (const std::string& file : files) std::fprintf(out, "  %c %s\n", sign, file.c_str());
}

std::string FileCount(std::size_t count) { return std::to_string(count) + (count == 1 ? " file" : " files"); }

void PrintChanges(const MergeOutcome& outcome, bool dry_run, std::FILE* out) {
  for (const ReplacedDiskette& diskette : outcome.replacements) {
    std::fprintf(out, "%s %s: %s go%s, %s come%s\n", dry_run ? "would replace" : "replaced", diskette.volume_line.c_str(),
                 FileCount(diskette.gone.size()).c_str(), diskette.gone.size() == 1 ? "es" : "",
                 FileCount(diskette.came.size()).c_str(), diskette.came.size() == 1 ? "s" : "");
    if (diskette.gone.size() + diskette.came.size() > kNamedFiles) continue;
    PrintFiles(out, '-', diskette.gone);
    PrintFiles(out, '+', diskette.came);
  }
  for (const ReplacedDiskette& diskette : outcome.removals) {
    std::fprintf(out, "%s %s: %s go%s\n", dry_run ? "would remove" : "removed", diskette.volume_line.c_str(),
                 FileCount(diskette.gone.size()).c_str(), diskette.gone.size() == 1 ? "es" : "");
    if (diskette.gone.size() > kNamedFiles) continue;
    PrintFiles(out, '-', diskette.gone);
  }
  if (!dry_run) return;
  for (const std::string& name : outcome.added_names) std::fprintf(out, "would add %s\n", name.c_str());
}

void SayAboutMaster(const MergeOptions& options, const MasterLock& master, std::FILE* errors) {
  if (!master.notice().empty()) std::fprintf(errors, "diskcat-merge: %s\n", master.notice().c_str());
  if (options.dry_run || !master.status() || master.status()->st_nlink < 2) return;
  std::fprintf(errors, "diskcat-merge: note: %s has %ju other name(s) (hard links); they keep the old catalogue\n",
               options.master.c_str(), static_cast<std::uintmax_t>(master.status()->st_nlink - 1));
}

}  // namespace

int RunMerge(const MergeOptions& options, std::FILE* out, std::FILE* errors) {
  try {
    const std::unique_ptr<MasterLock> master = LockMaster(options);
    CheckMasterMayBeReplaced(options, master->status());
    NewListings listings = ReadRuns(options, master->status(), errors);
    const MergePlan plan = Plan(options, *master, listings);
    const MergeOutcome& outcome = plan.outcome;
    CheckRemovalsFound(options, outcome);
    // A merge that changes no diskette leaves MASTER alone: no new master, no backup.
    const bool writes = !options.dry_run && (outcome.changes() || !master->status());
    if (writes) SayAboutMaster(options, *master, errors);
    else if (!master->notice().empty()) std::fprintf(errors, "diskcat-merge: %s\n", master->notice().c_str());
    if (writes) Replace(options, *master, plan, listings);
    PrintChanges(outcome, options.dry_run, out);
    const char* note = options.dry_run ? " (dry run: nothing changed)"
                       : writes        ? ""
                                       : " (nothing to change: MASTER left as it was)";
    std::fprintf(out, "%s%s\n", Summary(options, outcome).c_str(), note);
    return kMerged;
  } catch (const Refusal& refusal) {
    std::fprintf(errors, "diskcat-merge: %s; nothing changed\n", refusal.message.c_str());
    return kRefused;
  }
}

}  // namespace diskcat::merge
