#include "diskcat/fatal_report.h"

#include <cstdio>

namespace diskcat::cataloguer {
namespace {

constexpr const char* kModuleName = "DISKCAT ";  // blank-padded to eight characters

std::string Address(runtime::StepLocation where) {
  char text[16];
  std::snprintf(text, sizeof text, "%04X:%04X", where.routine & 0xFFFF, where.step & 0xFFFF);
  return text;
}

}  // namespace

std::string FatalReportText(const runtime::FatalError& fatal) {
  // Every untrappable failure happens outside any numbered program line, hence line 0.
  return "\r\n" + dos::ErrorMessage(fatal.error.number()) + " in line 0 of module " + kModuleName + " at address " +
         Address(fatal.where) + "\r\n";
}

void ShowFatalReport(runtime::Console& console, const runtime::FatalError& fatal) {
  console.Teletype(FatalReportText(fatal));
  console.Teletype("\r\nHit any key to return to system");
  // A key already on its way when the failure struck must not answer the question.
  console.ReadFreshKey();
  console.Teletype("\r\n");
  console.Refresh();
}

}  // namespace diskcat::cataloguer
