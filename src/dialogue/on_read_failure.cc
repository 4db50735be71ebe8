#include "catalogue/working_files.h"
#include "dialogue/cataloguer.h"
#include "dialogue/texts.h"
#include "runtime/steps.h"

namespace diskcat::dialogue {

using runtime::Do;

void Cataloguer::OnReadFailure() {
  runtime::RunSteps(trap_, kOnReadFailureId, {
    Do([&] { console_.Beep(); }),
    Do([&] { channels_.CloseAll(); }),
    Do([&] { channels_.OpenForOutput(1, catalogue::kListingFile); }),
    Do([&] { channels_.CloseAll(); }),
    Do([&] { state_.ReadFailed = 1; }),
    Do([&] { console_.ClearScreen(); }),
    Do([&] { console_.MoveCursor(10, 1); }),
    Do([&] { SetColour(kWarningColour); }),
    Do([&] { console_.PrintLine("There was a problem reading the diskette......."); }),
    // The line below names the cause, so that a fault of a catalogue is not blamed on the diskette.
    Do([&] { console_.PrintLine(last_failure_cause_ = ReadFailureCause()); }),
    Do([&] { console_.Pause(3); }),
    Do([&] { SetColour(kNormalColour); }),
  });
}

}  // namespace diskcat::dialogue
