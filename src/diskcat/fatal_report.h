#pragma once
// The report for a failure the trap cannot take.

#include <string>

#include "runtime/console.h"
#include "runtime/trap.h"

namespace diskcat::cataloguer {

// "\r\n" + message + " in line 0 of module DISKCAT  at address RRRR:SSSS" + "\r\n".
std::string FatalReportText(const runtime::FatalError& fatal);

// Writes the report on the console's screen, then asks for a key before the program ends.
void ShowFatalReport(runtime::Console& console, const runtime::FatalError& fatal);

}  // namespace diskcat::cataloguer
