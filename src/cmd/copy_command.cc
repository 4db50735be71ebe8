#include "cmd/copy_command.h"

#include <sys/stat.h>

#include <cerrno>
#include <optional>

#include "catalogue/catalogue_door.h"
#include "cmd/dos_messages.h"
#include "catalogue/catalogue_append.h"
#include "cmd/file_copy.h"
#include "dos/dos_path.h"
#include "posix/failure.h"
#include "posix/signals.h"

namespace diskcat::cmd {
namespace {

struct CopyRequest {
  std::vector<std::string> sources;  // as written
  std::optional<std::string> dest;
};

// NAME [+ NAME ...] [DEST]. Empty, with the message in `problem`, for a line of another shape.
std::optional<CopyRequest> ParseCopyArgs(const std::vector<std::string>& args, std::string& problem) {
  if (args.empty()) return problem = "Required parameter missing", std::nullopt;
  CopyRequest request;
  std::size_t at = 0;
  request.sources.push_back(args[at++]);
  while (at + 1 < args.size() && args[at] == "+") {
    request.sources.push_back(args[at + 1]);
    at += 2;
  }
  if (at < args.size()) request.dest = args[at++];
  if (at < args.size()) return problem = "Too many parameters - " + args[at], std::nullopt;
  for (const std::string& name : request.sources) {
    if (name == "+") return problem = "Invalid parameter - +", std::nullopt;
  }
  if (request.dest == "+") return problem = "Invalid parameter - +", std::nullopt;
  return request;
}

bool SameFile(const std::string& a, const std::string& b) {
  struct stat first, second;
  return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 && first.st_dev == second.st_dev &&
         first.st_ino == second.st_ino;
}

void ReportCopied(const CommandIo& io, int count) {
  SayLine(io.out, "        " + std::to_string(count) + " file(s) copied");
}

// The cause goes to standard error, so that it is seen even when the output is discarded.
int Fail(const CommandIo& io, const std::string& message) {
  SayLine(io.err, message);
  ReportCopied(io, 0);
  return 1;
}

std::string FailureMessage(int err, const std::string& dest_name) {
  return err == EFBIG ? "File too large - " + dest_name : MessageForErrno(err);
}

// An append to any of these files that was cut short is undone before they are read or written.
posix::Error SettleCatalogues(const std::vector<std::string>& sources, const std::string& dest) {
  if (posix::Error problem = catalogue::SettleCatalogue(dest); !problem.ok()) return problem;
  for (const std::string& source : sources) {
    if (posix::Error problem = catalogue::SettleCatalogue(source); !problem.ok()) return problem;
  }
  return {};
}

// Joins `sources` onto `dest` in place. From then on, an ending signal outside the append itself
// (which undoes it) waits until the interpreter ends, so that its exit status tells what
// happened to the file. 0 or the errno.
int AppendOntoDestination(const std::string& dest, const std::vector<std::string>& sources) {
  try {
    posix::HoldSignals(posix::SignalSet(posix::kEndingSignals));
  } catch (const posix::Failure& failure) {
    return failure.error().code();
  }
  return catalogue::AppendInPlace(dest, sources);
}

// Resolves every source; the name of the first that does not exist goes to `missing`.
std::vector<std::string> ResolveSources(const std::vector<std::string>& names, std::string& missing) {
  std::vector<std::string> paths;
  for (const std::string& name : names) {
    paths.push_back(dos::ResolveDosPath(name).path);
    struct stat info;
    if (missing.empty() && ::stat(paths.back().c_str(), &info) != 0) missing = name;
  }
  return paths;
}

int CopyResolved(const std::vector<std::string>& sources, const std::string& dest, const std::string& dest_name,
                 const CommandIo& io) {
  if (const posix::Error problem = SettleCatalogues(sources, dest); !problem.ok()) return Fail(io, problem.Message());
  const bool onto_first = SameFile(sources.front(), dest);
  if (onto_first && sources.size() == 1) return Fail(io, "File cannot be copied onto itself");
  const int err = onto_first ? AppendOntoDestination(dest, std::vector<std::string>(sources.begin() + 1, sources.end()))
                             : CopyInto(dest, sources);
  if (err != 0) return Fail(io, FailureMessage(err, dest_name));
  ReportCopied(io, 1);
  return 0;
}

}  // namespace

int RunCopy(const std::vector<std::string>& args, const CommandIo& io) {
  std::string problem;
  const std::optional<CopyRequest> request = ParseCopyArgs(args, problem);
  if (!request) {
    SayLine(io.err, problem);
    return 1;
  }
  std::string missing;
  const std::vector<std::string> sources = ResolveSources(request->sources, missing);
  if (!missing.empty()) return Fail(io, "File not found - " + missing);
  // Without a destination, the sources are joined onto the first, as DOS does.
  const std::string dest_name = request->dest.value_or(request->sources.front());
  const std::string dest = request->dest ? dos::ResolveDosPath(*request->dest).path : sources.front();
  if (dos::ResolveDosPath(dest_name).directory_missing) return Fail(io, "Path not found");
  return CopyResolved(sources, dest, dest_name, io);
}

}  // namespace diskcat::cmd
