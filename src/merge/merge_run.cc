#include "merge/merge_run.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "catalogue/catalogue_door.h"
#include "catalogue/catalogue_reader.h"
#include "merge/block_writer.h"
#include "merge/master_lock.h"
#include "merge/master_replacement.h"
#include "merge/merged_master.h"
#include "merge/new_listings.h"
#include "posix/error.h"
#include "posix/failure.h"

namespace diskcat::merge {
namespace {

constexpr int kMerged = 0, kRefused = 2;

// Why the merge does not happen; MASTER is as it was.
struct Refusal {
  std::string message;
};

// The one wording of a failed call: "NAME: REASON", the file the call concerns named.
Refusal RefusalOf(const posix::Error& error) { return Refusal{error.Message()}; }

// The same while the new master is written: a call that named no file (a write to the new
// master, which has no name yet) or MASTER itself is said of MASTER; a backup, a directory or the
// file a link named is named after it.
Refusal WriteRefusalOf(const posix::Error& error, const std::string& master) {
  const bool of_master = error.path().empty() || error.path() == master;
  return Refusal{"cannot write the new " + master + ": " + (of_master ? error.Reason() : error.Message())};
}

// MASTER opened and, unless only read, locked against another merge.
std::unique_ptr<MasterLock> LockMaster(const MergeOptions& options) {
  try {
    return std::make_unique<MasterLock>(options.master,
                                        options.create ? MasterLock::Missing::kAllow : MasterLock::Missing::kRefuse,
                                        options.dry_run ? MasterLock::Lock::kNone : MasterLock::Lock::kExclusive);
  } catch (const MasterBusy&) {
    throw Refusal{"another merge of " + options.master + " is running"};
  } catch (const posix::Failure& failure) {
    if (failure.error().code() == ENOENT && failure.error().path() == options.master) {
      throw Refusal{options.master + ": no such master catalogue (--create starts a new one)"};
    }
    throw RefusalOf(failure.error());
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
    } catch (const posix::Failure& failure) {
      throw RefusalOf(failure.error());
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

// The new master, begun before MASTER is read so that MASTER's bytes are copied to it while the
// rest of MASTER is still being read. It has no name until it is committed: a merge that turns
// out to change nothing drops it, and nothing is left of it.
struct NewMaster {
  std::unique_ptr<MasterReplacement> replacement;
  std::unique_ptr<BlockWriter> writer;
  std::unique_ptr<MasterCopy> copy;
  bool copying = true, failed = false;
};

// Throws posix::Failure.
std::unique_ptr<NewMaster> NewMasterFor(const MergeOptions& options, const MasterLock& master) {
  auto begun = std::make_unique<NewMaster>();
  begun->replacement = std::make_unique<MasterReplacement>(options.master, master.status());
  begun->writer = std::make_unique<BlockWriter>(begun->replacement->fd());
  begun->copy = std::make_unique<MasterCopy>(master.master_fd(), *begun->writer);
  return begun;
}

// None for a dry run or a master yet to be made, or when it cannot be begun now (a merge that
// has something to write then tries again, and says why it cannot).
std::unique_ptr<NewMaster> BeginNewMaster(const MergeOptions& options, const MasterLock& master) {
  if (options.dry_run || !master.status()) return nullptr;
  try {
    return NewMasterFor(options, master);
  } catch (const posix::Failure&) {
    return nullptr;
  }
}

MergePlan Plan(const MergeOptions& options, const MasterLock& master, NewListings& listings, NewMaster* begun) {
  const auto copy_settled = [begun](const MasterPlan& so_far, std::uint64_t settled) {
    if (begun == nullptr || !begun->copying) return;
    begun->copying = so_far.plain;  // a MASTER that is not plain is written line by line at the end
    if (!begun->copying) return;
    try {
      begun->copy->Advance(so_far, settled);
    } catch (const posix::Failure&) {
      begun->copying = false;
      begun->failed = true;
    }
  };
  try {
    return PlanMerge(master.master_fd(), master.end(), listings, copy_settled);
  } catch (const catalogue::CatalogueError& failure) {
    throw Refusal{options.master + ":" + std::to_string(failure.line()) + ": " + failure.what()};
  }
}

// A merge killed between putting its new master in place and naming the backup left the old
// master under a hidden name: it becomes the backup now.
void NameBackupLeftBehind(const MergeOptions& options, const MasterLock& master, std::FILE* errors) {
  if (options.dry_run || !master.status()) return;
  try {
    const std::string kept = KeepOldMasterLeftBehind(options.master, *master.status());
    if (kept.empty()) return;
    std::fprintf(errors, "diskcat-merge: note: the old master that an interrupted merge left behind is kept as %s\n",
                 kept.c_str());
  } catch (const posix::Failure& failure) {
    throw RefusalOf(failure.error());
  }
}

// Writes the new master, going on with `begun` where it can; returns the backup's name ("" when
// there was no master).
std::string Replace(const MergeOptions& options, const MasterLock& master, const MergePlan& plan,
                    NewListings& listings, std::unique_ptr<NewMaster> begun) {
  try {
    if (begun != nullptr && begun->failed) begun.reset();  // its temporary goes first
    if (begun == nullptr) begun = NewMasterFor(options, master);
    const bool copied = plan.master.plain && begun->copying;
    if (!copied && !begun->copy->untouched()) begun->writer->Restart();
    WriteMergedMaster(master.master_fd(), master.end(), plan, listings, *begun->writer,
                      copied ? begun->copy.get() : nullptr);
    return begun->replacement->Commit();
  } catch (const catalogue::CatalogueError& failure) {
    throw Refusal{options.master + ":" + std::to_string(failure.line()) + ": " + failure.what()};
  } catch (const posix::Failure& failure) {
    throw WriteRefusalOf(failure.error(), options.master);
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
    NameBackupLeftBehind(options, *master, errors);
    NewListings listings = ReadRuns(options, master->status(), errors);
    std::unique_ptr<NewMaster> begun = BeginNewMaster(options, *master);
    const MergePlan plan = Plan(options, *master, listings, begun.get());
    const MergeOutcome& outcome = plan.outcome;
    CheckRemovalsFound(options, outcome);
    // A merge that changes no diskette leaves MASTER alone: no new master, no backup.
    const bool writes = !options.dry_run && (outcome.changes() || !master->status());
    if (writes) SayAboutMaster(options, *master, errors);
    else if (!master->notice().empty()) std::fprintf(errors, "diskcat-merge: %s\n", master->notice().c_str());
    if (writes) Replace(options, *master, plan, listings, std::move(begun));
    begun.reset();  // a new master begun for nothing goes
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
