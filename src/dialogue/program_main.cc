/*
 * Runs the program from its first screen to its end as one list of steps. The read-failure routine
 * is installed before the cataloguing loop starts, and the working listings are deleted after that
 * loop returns.
 */
#include "dialogue/cataloguer.h"
#include "dialogue/texts.h"
#include "runtime/steps.h"

namespace diskcat::dialogue {

using runtime::Do;

void Cataloguer::ProgramMain() {
  runtime::RunSteps(trap_, kProgramMainId, {
    Do([&] { console_.SelectTextScreen(); }),
    Do([&] { SetColour(kNormalColour); }),
    Do([&] { trap_.Install([this] { OnReadFailure(); }); }),
    Do([&] { RunCatalogue(); }),
    Do([&] { console_.ClearScreen(); }),
    Do([&] { shell_.RunCommand(kRestoreDisplayMode); }),
    Do([&] { shell_.RunCommand(kDeleteListing); }),
    Do([&] { shell_.RunCommand(kDeletePreviousListing); }),
    Do([&] { EndProgram(); }),
  });
}

}  // namespace diskcat::dialogue
