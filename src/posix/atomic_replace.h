#pragma once
// Putting a file in place whole or not at all, whatever kills the program or however the power
// fails: the new bytes go to a temporary file beside the target, are synced, and the temporary
// is renamed over the target (or linked in where no file of that name exists yet), and then the
// directory is synced.
//
// The temporary has no name while it is written (O_TMPFILE), so a kill then leaves nothing. It
// is named only for its rename, ".TARGET.tmp-INODE" after its own inode number: a file of that
// name whose inode is that number was made here and may be removed; no other file ever is. Where
// the file system has no unnamed files, the temporary gets that name from the start.

#include <sys/types.h>

#include <string>

#include "posix/error.h"
#include "posix/unique_fd.h"

namespace diskcat::posix {

class AtomicReplace {
 public:
  AtomicReplace() = default;
  // Removes the temporary unless it was committed.
  ~AtomicReplace();
  AtomicReplace(const AtomicReplace&) = delete;
  AtomicReplace& operator=(const AtomicReplace&) = delete;

  // Makes the temporary for `target` with permissions `mode`, after removing what an earlier
  // replace of the same target left behind. The caller holds whatever keeps others from
  // replacing `target` meanwhile. Success, or the error (naming `target`).
  Error Begin(const std::string& target, mode_t mode);
  // Where the new bytes are written.
  int fd() const { return fd_.get(); }

  // Syncs the temporary, renames it over the target, syncs the directory. Success or the error;
  // on a failure before the rename the target is unchanged.
  Error Commit();
  // The same under `name` (in the target's directory), but only where no file of that name
  // exists: EEXIST then, and the temporary stays, so that another name can be tried.
  Error CommitNew(const std::string& name);
  // Syncs the temporary and swaps it with the target in one step: the old target's file lives on,
  // whole and untouched, under temporary(), for the caller to name; the caller syncs the
  // directory. Success or the error; EINVAL where the file system cannot swap two names (the
  // target is then unchanged).
  Error CommitByExchange();
  // The temporary's name: after CommitByExchange, the old target's file.
  const std::string& temporary() const { return temporary_; }

  // The descriptor, kept open past the commit (for a lock held on the file).
  UniqueFd Release() { return std::move(fd_); }

 private:
  // The steps, each 0 or the errno.
  int Start(const std::string& target, mode_t mode);
  int Finish();
  int FinishNew(const std::string& name);
  int FinishByExchange();
  int Sync();
  int Name();

  std::string target_, directory_, temporary_;
  UniqueFd fd_;
  bool unnamed_ = false, synced_ = false, committed_ = false;
};

// Renames `from` to `to` unless `to` exists (EEXIST then), never replacing it even when another
// process makes it meanwhile. File systems without the no-replace rename get a hard link and an
// unlink, which cannot replace either; when the unlink fails, the link goes again, so that the
// file keeps its one name. Success, or the error (naming `to`). The directory is not synced.
Error RenameWithoutReplacing(const std::string& from, const std::string& to);

// The temporary ".TARGET.tmp-INODE" of `target` for a file with inode `inode`.
std::string ReplaceTemporaryName(const std::string& target, ino_t inode);
// Removes the temporaries an earlier replace of `target` left (killed between naming and
// renaming, or on a file system without unnamed files). Returns how many went.
int RemoveReplaceLeftovers(const std::string& target);

}  // namespace diskcat::posix
