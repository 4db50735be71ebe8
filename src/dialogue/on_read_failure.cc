#include "catalogue/working_files.h"
#include "dialogue/cataloguer.h"
#include "services/steps.h"

namespace diskcat {

void Cataloguer::OnReadFailure() {
  RunSteps(trap_, kOnReadFailureId, {
    Do([&] { console_.Beep(); }),
    Do([&] { channels_.CloseAll(); }),
    Do([&] { channels_.OpenForOutput(1, kListingFile); }),
    Do([&] { channels_.CloseAll(); }),
    Do([&] { state_.ReadFailed = 1; }),
    Do([&] { console_.ClearScreen(); }),
    Do([&] { console_.MoveCursor(10, 1); }),
    Do([&] { console_.SetColour(30, 0); }),
    Do([&] { console_.PrintLine("There was a problem reading the diskette......."); }),
    Do([&] { console_.Pause(3); }),
    Do([&] { console_.SetColour(10, 0); }),
  });
}

}  // namespace diskcat
