/*
 * Builds the dialog for a name already in the master catalogue as a group of steps that the
 * calling routine places in its own list. The answers set SkipDisk and OverwriteConfirmed, which
 * the routines read later, and the caller's labels say where overwriting and renaming go on, while
 * skipping leaves the routine.
 */
#include <vector>

#include "dialogue/answer_step.h"
#include "dialogue/cataloguer.h"
#include "runtime/steps.h"

namespace diskcat::dialogue {

using runtime::Do;
using runtime::Group;
using runtime::Jump;
using runtime::Label;
using runtime::Leave;
using runtime::Step;

Step Cataloguer::DrawMasterCatalogueDialog() {
  // c and s below name members, so the steps stay valid after the building function returns, as
  // long as the Cataloguer lives.
  runtime::Console& c = console_;
  return Group({
    Do([this] { SetColour(kWarningColour); }),
    Do([&c] { c.MoveCursor(15, 15); }),
    Do([&c] { c.Beep(); }),
    Do([this] { console_.PrintLine("!!!! " + CommandTail() + " Already contains Volume Name !!!!"); }),
    Do([this] { SetColour(kNormalColour); }),
    Do([&c] { c.MoveCursor(19, 12); }),
    Do([&c] { c.PrintLine("If you would wish to overwrite existing disk information"); }),
    Do([&c] { c.MoveCursor(20, 8); }),
    Do([&c] { c.PrintLine("then press O to overwrite or S to skip this disk or R to rename."); }),
  });
}

Step Cataloguer::MasterCatalogueDialog(const MasterCatalogueAnswers& answers) {
  SharedState& s = state_;
  // Built apart from the other answers because its closing steps depend on the caller. Clearing
  // OverwriteConfirmed makes the new name go through the catalogue checks again.
  std::vector<Step> rename = {
    Label("master-rename"),
    Do([&s] { s.SkipDisk = 0; }),
    LabelDiskette(),
    Do([&s] { s.OverwriteConfirmed = 0; }),
  };
  if (answers.rename_raises_relabelled) rename.push_back(Do([&s] { s.Relabelled = 1; }));
  if (answers.rename_closes_every_channel) {
    rename.push_back(Do([this] { channels_.CloseAll(); }));
  } else {
    // The listing pass that follows opens channel 3 again, so the master catalogue must be off it
    // by then.
    rename.push_back(Do([this] { channels_.CloseChannel(3); }));
  }
  // The jump has to stay last: a step added after it would not be reached.
  rename.push_back(Jump(answers.after_rename));

  return Group({
    DrawMasterCatalogueDialog(),
    AnswerStep(console_, {{"O", "master-overwrite"}, {"S", "master-skip"}, {"R", "master-rename"}}),
    Label("master-overwrite"),
    Do([&s] { s.SkipDisk = 0; }),
    Do([&s] { s.OverwriteConfirmed = 1; }),
    Do([this] { channels_.CloseChannel(3); }),
    Jump(answers.after_overwrite),
    Label("master-skip"),
    Do([&s] { s.SkipDisk = 1; }),
    Do([this] { channels_.CloseAll(); }),
    Leave(),
    Group(std::move(rename)),
  });
}

}  // namespace diskcat::dialogue
