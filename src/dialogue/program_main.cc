#include "dialogue/cataloguer.h"
#include "services/steps.h"

namespace diskcat {

void Cataloguer::ProgramMain() {
  RunSteps(trap_, kProgramMainId, {
    Do([&] { console_.SelectTextScreen(); }),
    Do([&] { console_.SetColour(10, 0); }),
    Do([&] { trap_.Install([this] { OnReadFailure(); }); }),
    Do([&] { RunCatalogue(); }),
    Do([&] { console_.ClearScreen(); }),
    Do([&] { shell_.RunCommand("mode co80"); }),
    Do([&] { shell_.RunCommand("del dirx.txt>nul"); }),
    Do([&] { shell_.RunCommand("del diry.txt>nul"); }),
    Do([&] { EndProgram(); }),
  });
}

}  // namespace diskcat
