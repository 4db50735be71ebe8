// diskcat-report: the catalogues that diskcat writes as one HTML page to browse and search.

#include <csignal>
#include <cerrno>
#include <cstdio>
#include <system_error>

#include "posix/error.h"
#include "posix/replace_file.h"
#include "posix/signals.h"
#include "posix/write_all.h"
#include "report/report_collection.h"
#include "report/report_options.h"
#include "report/report_page.h"
#include "text/shown_file_name.h"
#include "cli/version.h"

namespace {

// The one place a failed write of the page becomes the program's line.
int WriteFailed(const diskcat::posix::Error& error) {
  std::fprintf(stderr, "diskcat-report: writing %s\n", error.Message().c_str());
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  const diskcat::report::ReportCommand command = diskcat::report::ParseReportCommand(argc, argv);
  switch (command.action) {
    case diskcat::report::ReportCommand::Action::kHelp:
      std::fputs(diskcat::report::kReportUsage, stdout);
      return 0;
    case diskcat::report::ReportCommand::Action::kVersion:
      std::printf("diskcat-report %s\n", diskcat::cli::kVersion);
      return 0;
    case diskcat::report::ReportCommand::Action::kUsageError:
      std::fprintf(stderr, "diskcat-report: %s\n(diskcat-report --help tells more)\n",
                   diskcat::text::ShownFileName(command.error).c_str());
      return 2;
    case diskcat::report::ReportCommand::Action::kReport:
      break;
  }
  try {
    diskcat::posix::IgnoreSignal(SIGPIPE);  // a closed pipe is a failed write, reported
  } catch (const std::system_error& failure) {
    std::fprintf(stderr, "diskcat-report: %s; nothing written\n", failure.what());
    return 2;
  }
  diskcat::report::ReportCollection collection;
  if (!diskcat::report::ReadCollection(command.catalogues, collection, stderr)) {
    std::fputs("diskcat-report: nothing written\n", stderr);
    return 2;
  }
  const std::string page = diskcat::report::ReportPage(collection);
  if (command.output) {
    if (const int err = diskcat::posix::ReplaceFile(*command.output, page); err != 0) {
      return WriteFailed(diskcat::posix::ErrorOf(err, diskcat::text::ShownFileName(*command.output)));
    }
    return 0;
  }
  if (const int err = diskcat::posix::WriteAll(1, page); err != 0) {
    if (err == EPIPE) return 2;  // the reader went away (diskcat-report | head): nothing to say
    return WriteFailed(diskcat::posix::ErrorOf(err, "the output"));
  }
  return 0;
}
