// diskcat-report: the catalogues that diskcat writes as one HTML page to browse and search.

#include <csignal>
#include <cerrno>
#include <cstdio>
#include <optional>

#include "posix/error.h"
#include "posix/replace_file.h"
#include "posix/signals.h"
#include "posix/write_all.h"
#include "report/report_collection.h"
#include "report/report_options.h"
#include "report/report_page.h"
#include "text/shown_file_name.h"
#include "cli/command_answer.h"

namespace {

// The one place a failed write of the page becomes the program's line.
int WriteFailed(const diskcat::posix::Error& error) {
  // The line names no destination of its own, so callers add it to the error with At before
  // passing it in.
  std::fprintf(stderr, "diskcat-report: writing %s\n", error.Message().c_str());
  // The same status as for a collection that could not be read; main returns it unchanged.
  return 2;
}

}  // namespace

// Reads the whole collection, builds the whole page in memory, and only then touches the output,
// so a failed read leaves an existing report as it was. Status 0 means the page was written and 2
// that reading or writing failed; a command line answered without a report ends with the status
// that answer gives.
int main(int argc, char** argv) {
  // Comes before anything is printed, so that the answer to the command line is covered as well as
  // the page.
  diskcat::posix::EndOnClosedPipe();
  const diskcat::report::ReportCommand command = diskcat::report::ParseReportCommand(argc, argv);
  // A value means the command line has been dealt with and there is no report to make; an empty
  // optional lets the program go on.
  if (const std::optional<int> status =
          diskcat::cli::AnswerCommandLine("diskcat-report", diskcat::report::kReportUsage, command.action, command.error)) {
    return *status;
  }
  diskcat::report::ReportCollection collection;
  // Problems met while reading go to stderr, which keeps stdout free for the page.
  if (!diskcat::report::ReadCollection(command.catalogues, collection, stderr)) {
    std::fputs("diskcat-report: nothing written\n", stderr);
    return 2;
  }
  const std::string page = diskcat::report::ReportPage(collection);
  if (command.output) {
    // The page is handed over complete, in one call, so there is no half-built state to undo here
    // if it fails.
    if (const diskcat::posix::Error err = diskcat::posix::ReplaceFile(*command.output, page); !err.ok()) {
      return WriteFailed(err.At(diskcat::text::ShownFileName(*command.output)));
    }
    return 0;
  }
  // Writes to descriptor 1 directly, past stdio, so there is no buffer left to flush and a failure
  // is known before main returns.
  if (const diskcat::posix::Error err = diskcat::posix::WriteAll(1, page); !err.ok()) {
    // Does not return, so a reader that went away never leads to the error line below; other
    // failures fall through to it.
    if (err.code() == EPIPE) diskcat::posix::EndBySignal(SIGPIPE);
    return WriteFailed(err.At("the output"));
  }
  return 0;
}
