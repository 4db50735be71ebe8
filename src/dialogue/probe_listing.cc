#include "catalogue/working_files.h"
#include "dialogue/cataloguer.h"
#include "runtime/steps.h"

namespace diskcat::dialogue {

using runtime::Do;

// Three lines or more pass silently. After a failure every channel is closed, so each later read
// fails too and the trap runs once for every failing step.
void Cataloguer::ProbeListing() {
  std::string& line = state_.ListingLines[0];
  runtime::RunSteps(trap_, kProbeListingId, {
    Do([&] { channels_.OpenForInput(1, catalogue::kListingFile); }),
    Do([&] { channels_.ReadLine(1, line); }),
    Do([&] { channels_.ReadLine(1, line); }),
    Do([&] { channels_.ReadLine(1, line); }),
    Do([&] { channels_.CloseAll(); }),
  });
}

}  // namespace diskcat::dialogue
