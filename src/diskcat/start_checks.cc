#include "diskcat/start_checks.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "catalogue/append_rollback.h"
#include "catalogue/backup_name.h"
#include "catalogue/catalogue_door.h"
#include "catalogue/working_files.h"
#include "posix/directory_sync.h"
#include "posix/error.h"
#include "posix/unique_fd.h"
#include "text/ascii.h"
#include "dos/dos_name_rules.h"
#include "dos/dos_path.h"
#include "dos/system_error.h"

namespace diskcat::cataloguer {
namespace {

constexpr std::string_view kUsage =
    "usage: diskcat MASTER-CATALOGUE\n"
    "\n"
    "Catalogues diskettes one after another into dirz.udt in the current directory.\n"
    "Each diskette's volume name is checked against MASTER-CATALOGUE (a catalogue\n"
    "made earlier; an empty file starts a new collection) and against this run's\n"
    "catalogue.\n"
    "A name with blanks is given quoted: diskcat \"MY CATS.CAT\".\n"
    "\n"
    "Drive A: is the device or image named by DISKCAT_DRIVE_A (default /dev/fd0).\n"
    "COMSPEC names the command interpreter (default: diskcat-cmd beside diskcat).\n"
    "\n"
    "  -h, --help  this text\n"
    "  --version   the version\n"
    "  --          ends the options, for a MASTER-CATALOGUE that starts with -\n"
    "\n"
    "Exit status: 0 at the end of a run, 1 after a fatal error, 2 when the run did\n"
    "not start (nothing changed), 128 + the signal that ended it (130 after Ctrl-C).\n";

std::string Refuse(const std::string& text) { return "diskcat: " + text; }

// The one wording of a failed call at start: what could not be done (naming the file as the user
// knows it), the system's reason, then what to do about it.
std::string Refuse(const std::string& what, const posix::Error& error, const std::string& hint = "") {
  return Refuse(what + ": " + error.Reason() + hint);
}
// One that the file's name and the reason say whole: "diskcat: PATH: REASON".
std::string Refuse(const posix::Error& error) { return Refuse(error.Message()); }

std::string CurrentDirectory() {
  char* here = ::getcwd(nullptr, 0);
  if (here == nullptr) return ".";
  std::string directory = here;
  std::free(here);
  return directory;
}

// What a file that is not a regular file is, for a message.
std::string KindOf(mode_t mode) {
  if (S_ISDIR(mode)) return "a directory";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  if (S_ISSOCK(mode)) return "a socket";
  return "not a regular file";
}

struct WorkingFile {
  std::string_view name;
  std::string_view command;  // what makes a master of it
};

// The working files a master catalogue must not be, with what to do instead.
constexpr WorkingFile kWorkingFiles[] = {
    {catalogue::kOutputCatalogue, "mv -n"},
    {catalogue::kListingFile, "cp -n"},
    {catalogue::kPreviousListingFile, "cp -n"},
};

// `name` as a shell reads it back as one word and no option: quoted when it holds anything but
// letters, digits and . _ / + -, after "--" when it starts with '-'.
std::string AsShellWord(const std::string& name) {
  const bool plain = name.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789._/+-") ==
                     std::string::npos;
  std::string word = plain ? name : "'";
  if (!plain) {
    for (char c : name) word += c == '\'' ? std::string("'\\''") : std::string(1, c);
    word += "'";
  }
  return name.front() == '-' ? "-- " + word : word;
}

// Whether an entry of the current directory holds `name`, looked up as the run looks names up.
bool NameTaken(const std::string& name) {
  struct stat info;
  return ::lstat(dos::ResolveDosPath(name).path.c_str(), &info) == 0 || errno != ENOENT;
}

// A master name that no file has yet, in any case, so that the advice followed can never
// replace a file and the run then finds the file it names.
std::string FreeMasterName() {
  for (int number = 1;; ++number) {
    const std::string name = number == 1 ? "MASTER.CAT" : "MASTER" + std::to_string(number) + ".CAT";
    if (!NameTaken(name)) return name;
  }
}

// What to do with the working file at `path` (its name as it is on the disk) to make a master of
// it. An unfinished append to it moves with it, so that the next start undoes it there.
std::string HowToGoOn(const WorkingFile& file, const std::string& path) {
  const std::string master = FreeMasterName();
  std::string advice = "first: " + std::string(file.command) + " " + AsShellWord(path) + " " + master;
  const std::string record = catalogue::RollbackRecordPath(path);
  if (struct stat info; ::lstat(record.c_str(), &info) == 0) {
    advice += " && mv -n " + AsShellWord(record) + " " + catalogue::RollbackRecordPath(master) +
              " (its unfinished append goes with it, to be undone)";
  }
  const std::string existing = dos::ResolveDosPath("MASTER.CAT").path;
  if (struct stat info; ::stat(existing.c_str(), &info) == 0) {
    advice += ", or add it to " + existing + ": diskcat-merge " + AsShellWord(existing) + " " + AsShellWord(path);
  }
  return advice;
}

bool IsWorkingFileName(const std::string& name) {
  for (const WorkingFile& file : kWorkingFiles) {
    if (text::Capitalised(name) == text::Capitalised(std::string(file.name))) return true;
  }
  return false;
}

// The master catalogue, once open, is none of the working files (the same file under any name).
Refusal CheckNotAWorkingFile(const std::string& typed, const struct stat& master) {
  for (const WorkingFile& file : kWorkingFiles) {
    struct stat info;
    const std::string path = dos::ResolveDosPath(file.name).path;
    if (::stat(path.c_str(), &info) != 0) continue;
    if (info.st_dev != master.st_dev || info.st_ino != master.st_ino) continue;
    return Refuse(typed + " is this run's working file " + std::string(file.name) + ", not a master catalogue; " +
                  HowToGoOn(file, path));
  }
  return std::nullopt;
}

// Only a master that is not there is started with an empty file. The name to make is the one the
// run looks for: the leading blanks of a command tail are not part of it.
std::string CannotOpenMaster(const std::string& typed, const posix::Error& error) {
  const std::string said = "cannot open master catalogue " + typed;
  if (error.code() != ENOENT) return Refuse(said, error);
  const std::size_t start = typed.find_first_not_of(' ');
  const std::string name = start == std::string::npos ? "" : typed.substr(start);
  // The hint never names a working file: the run would refuse that name too.
  const std::string example = name.empty() || IsWorkingFileName(name) ? std::string("MASTER.CAT") : name;
  return Refuse(said, error, " (a new collection: touch " + AsShellWord(example) + ")");
}

}  // namespace

std::string_view Usage() { return kUsage; }

Refusal CheckArgumentCount(const std::vector<std::string>& arguments) {
  if (arguments.empty()) return std::string(kUsage.substr(0, kUsage.size() - 1));
  if (arguments.size() == 1) return std::nullopt;
  return Refuse("give one master catalogue, not " + std::to_string(arguments.size()) +
                " names (a name with blanks is given quoted: diskcat \"MY CATS.CAT\")");
}

Refusal CheckMasterCatalogue(const std::string& typed, const std::string& tail) {
  if (tail.empty()) {
    return Refuse("cannot open master catalogue " + typed + ": no name given (a new collection: touch MASTER.CAT)");
  }
  if (dos::IsBadDosName(tail)) {
    return Refuse("cannot open master catalogue " + typed + ": " + dos::ErrorMessage(dos::kBadFileName) +
                  " (a name holds no control characters and none of * ? \" + , : ; < = > [ ] |; rename it)");
  }
  // Without O_NONBLOCK, opening a FIFO would wait for a writer that never comes.
  const posix::UniqueFd fd(::open(dos::ResolveDosPath(tail).path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (!fd) return CannotOpenMaster(typed, posix::ErrorOf(errno, typed));
  struct stat info;
  if (::fstat(fd.get(), &info) != 0) return CannotOpenMaster(typed, posix::ErrorOf(errno, typed));
  if (!S_ISREG(info.st_mode)) {
    return Refuse("the master catalogue " + typed + " is " + KindOf(info.st_mode) +
                  ", not a catalogue file; give the name of a catalogue file");
  }
  return CheckNotAWorkingFile(typed, info);
}

Refusal CheckCurrentDirectoryWritable() {
  if (::faccessat(AT_FDCWD, ".", W_OK | X_OK, AT_EACCESS) == 0) return std::nullopt;
  const posix::Error error = posix::ErrorOf(errno, CurrentDirectory());
  return Refuse("cannot write in the current directory " + error.path(), error,
                "; start diskcat in a directory where you may create files (it writes dirz.udt there)");
}

// A working file the run writes in place: dirx.txt and diry.txt always, dirz.udt when it is empty
// (a catalogue in it is moved to a backup first).
bool WrittenInPlace(const std::string& name, const struct stat& info) {
  return name != catalogue::kOutputCatalogue || info.st_size == 0;
}

Refusal CheckWorkingFilesAreFiles() {
  std::vector<std::string> names;
  for (const WorkingFile& file : kWorkingFiles) names.emplace_back(file.name);
  const std::size_t working_files = names.size();
  for (const std::string& backup : catalogue::BackupNames()) names.push_back(backup);
  for (std::size_t at = 0; at < names.size(); ++at) {
    const std::string path = dos::ResolveDosPath(names[at]).path;
    struct stat info;
    if (::lstat(path.c_str(), &info) != 0) {
      if (errno == ENOENT) continue;
      const posix::Error error = posix::ErrorOf(errno, path);
      return Refuse(path + " cannot be used", error, "; move it out of the way");
    }
    // A link would have the run write into whatever file it points at.
    if (S_ISLNK(info.st_mode)) return Refuse(path + " is a symbolic link, where diskcat keeps a file; move it away");
    if (!S_ISREG(info.st_mode)) {
      return Refuse(path + " is " + KindOf(info.st_mode) + ", where diskcat keeps a file; move it out of the way");
    }
    if (at < working_files && WrittenInPlace(names[at], info) && ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0) {
      const posix::Error error = posix::ErrorOf(errno, path);
      return Refuse("cannot write " + path, error, "; remove it or make it writable");
    }
  }
  return std::nullopt;
}

Refusal CheckInterpreter(const std::string& path) {
  const std::string hint = "; set COMSPEC to the path of diskcat-cmd, or install diskcat-cmd beside diskcat";
  struct stat info;
  if (::stat(path.c_str(), &info) != 0) {
    const posix::Error error = posix::ErrorOf(errno, path);
    return Refuse("cannot find the command interpreter " + path, error, hint);
  }
  if (!S_ISREG(info.st_mode)) {
    return Refuse("the command interpreter " + path + " is " + KindOf(info.st_mode) + ", not a program" + hint);
  }
  if (::faccessat(AT_FDCWD, path.c_str(), X_OK, AT_EACCESS) != 0) {
    const posix::Error error = posix::ErrorOf(errno, path);
    return Refuse("cannot run the command interpreter " + path, error, hint);
  }
  return std::nullopt;
}

Refusal LockCurrentDirectory(posix::DirectoryLock& lock) {
  const posix::Error error = lock.Take(".");
  if (error.ok()) return std::nullopt;
  if (error.code() == EWOULDBLOCK) {
    return Refuse("another diskcat is cataloguing in " + CurrentDirectory() +
                  "; let that run finish, or catalogue in another directory");
  }
  return Refuse("cannot lock the current directory " + CurrentDirectory(), error);
}


void CreateEmptyOutputCatalogue() {
  const posix::UniqueFd fd(::open(dos::ResolveDosPath(catalogue::kOutputCatalogue).path.c_str(),
                                  O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0666));
  if (fd) (void)posix::SyncDirectory(".");
}

Refusal SettleStartCatalogues(const std::string& tail, MasterAsRead& master) {
  const std::string output = dos::ResolveDosPath(catalogue::kOutputCatalogue).path;
  const std::string path = dos::ResolveDosPath(tail).path;
  // Both are looked at before either is changed, so that a refusal leaves both as they were.
  for (const std::string& each : {output, path}) {
    if (const posix::Error problem = catalogue::UnfinishedAppendRefusal(each, catalogue::CatalogueAccess::kSettle);
        !problem.ok()) {
      return Refuse(problem);
    }
  }
  if (const posix::Error problem = catalogue::SettleCatalogue(output); !problem.ok()) return Refuse(problem);
  const catalogue::OpenedCatalogue opened = catalogue::OpenCatalogue(path, catalogue::CatalogueAccess::kSettle, catalogue::CatalogueKind::kRegularFile);
  struct stat info;
  if (!opened.fd) return Refuse(opened.error);
  if (opened.notice.empty()) return std::nullopt;
  if (::fstat(opened.fd.get(), &info) != 0) return Refuse(posix::ErrorOf(errno, path));
  master = {true, info.st_dev, info.st_ino, opened.end, Refuse(path + ": " + opened.notice)};
  return std::nullopt;
}

namespace {

std::string NoFreeBackupName() {
  return Refuse(std::string(catalogue::kOutputCatalogue) + " holds an earlier catalogue and every backup name (dirz.bak, "
                "dirz.b01 ... dirz.b99) is taken; move old backups out of the way");
}

// The output catalogue's length once an unfinished append to it that fits its record is undone.
std::uint64_t SettledLength(const std::string& path, const struct stat& info) {
  const std::optional<catalogue::PendingAppend> pending = catalogue::FindPendingAppend(path, info);
  if (pending && pending->readable_end) return pending->settled_length;
  return static_cast<std::uint64_t>(info.st_size);
}

}  // namespace

Refusal CheckBackupCanBeMade() {
  const std::string path = dos::ResolveDosPath(catalogue::kOutputCatalogue).path;
  struct stat info;
  if (::stat(path.c_str(), &info) != 0 || SettledLength(path, info) == 0) return std::nullopt;
  return catalogue::FirstFreeBackupName() ? std::nullopt : Refusal(NoFreeBackupName());
}

Refusal KeepEarlierCatalogue() {
  const catalogue::Backup backup = catalogue::BackUpOutputCatalogue();
  const std::string catalogue(catalogue::kOutputCatalogue);
  switch (backup.outcome) {
    case catalogue::BackupOutcome::kNothingToKeep:
    case catalogue::BackupOutcome::kKept:
      // The run's catalogue is there from the start, so that the note a Ctrl-C during the
      // start pause leaves names a file that exists. The run opens it for output as before.
      CreateEmptyOutputCatalogue();
      return std::nullopt;
    case catalogue::BackupOutcome::kNoFreeName:
      return NoFreeBackupName();
    case catalogue::BackupOutcome::kFailed:
      break;
  }
  if (!backup.name.empty()) {
    return Refuse("kept " + catalogue + " as " + backup.name + ", but could not make that safe on disk", backup.error,
                  "; check the disk before starting again");
  }
  return Refuse("cannot keep the earlier catalogue " + catalogue + " as a backup", backup.error,
                "; it is left as it was (rename it yourself, or start in a directory of your own)");
}

}  // namespace diskcat::cataloguer
