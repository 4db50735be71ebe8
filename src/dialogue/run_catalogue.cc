/*
 * Drives the dialogue with the operator as a list of labelled steps, with jumps between two
 * prompts. The first diskette is listed, probed and prepared here, while later ones go through
 * CheckNextDisk before being prepared. Both ways can turn aside to the no-label dialogue and
 * otherwise meet at the catalogue write, which leads back to the next-diskette prompt. The
 * routines called here report through the flags and the volume name in the shared state, so each
 * flag has to be tested and lowered at the right step.
 */
#include "catalogue/catalogue_lines.h"
#include "catalogue/working_files.h"
#include "dialogue/cataloguer.h"
#include "dialogue/answer_step.h"
#include "dialogue/texts.h"
#include "runtime/steps.h"

namespace diskcat::dialogue {

using runtime::Do;
using runtime::Go;
using runtime::GoTo;
using runtime::If;
using runtime::Jump;
using runtime::Label;
using runtime::Next;

void Cataloguer::RunCatalogue() {
  SharedState& s = state_;
  runtime::Console& c = console_;
  // A failed read forgets the name; the operator goes back to a prompt.
  auto after_failed_read = [&](std::string_view prompt) {
    // The prompt is captured by value because the step runs after this lambda has returned.
    // Capturing s by reference is fine, since it names the cataloguer's own state.
    return Go({prompt}, [&s, prompt] {
      if (s.ReadFailed != 1) return Next();
      // Lowered before the jump, or the next diskette would be sent back to the prompt even after
      // a good read.
      s.ReadFailed = 0;
      // The next-diskette prompt prints this name under "Last Disk Read", so a diskette that could
      // not be read leaves a blank line there.
      s.VolumeName = "";
      return GoTo(prompt);
    });
  };
  runtime::RunSteps(trap_, kRunCatalogueId, {
    Label("start"),
    Do([&] { s.ReadFailed = s.SkipDisk = s.OverwriteConfirmed = s.Relabelled = 0; }),
    Do([&] { c.ClearScreen(); }),
    Do([&] { c.MoveCursor(10, 1); }),
    Do([&] { c.PrintLine(""); }),
    Do([&] { c.PrintLine("Creating temp files for program use......"); }),
    Do([&] { c.Pause(2); }),
    Do([&] { channels_.OpenForOutput(1, catalogue::kOutputCatalogue); }),
    Do([&] { channels_.OpenForOutput(2, catalogue::kPreviousListingFile); }),
    Do([&] { s.ListingLines[0] = ""; }),
    Do([&] { channels_.WriteLine(2, s.ListingLines[0]); }),
    Do([&] { channels_.CloseAll(); }),

    Label("first-prompt"),
    ForgetUnwrittenLabel(),
    Do([&] { c.ClearScreen(); }),
    Do([&] { c.MoveCursor(7, 1); }),
    Do([&] { c.PrintLine(""); }),
    Do([&] { c.PrintLine("......Insert diskette into Drive A: and Press C to Continue."); }),
    Do([&] { c.PrintLine(""); }),
    Do([&] { c.PrintLine("......Press E to EXIT."); }),
    AnswerStep(c, {{"C", "process-first"}, {"E", "exit-at-first-prompt"}}),

    Label("process-first"),
    Do([&] { c.ClearScreen(); }),
    Do([&] { c.MoveCursor(10, 1); }),
    Do([&] { c.PrintLine("......Processing Disk Information......"); }),
    ListDiskette(),
    Do([&] { ProbeListing(); }),
    after_failed_read("first-prompt"),
    Do([&] { PrepareListing(); }),
    after_failed_read("first-prompt"),
    If([&] { return s.VolumeName == catalogue::kNoLabel; }, GoTo("no-label-dialog")),
    Jump("accept"),

    Label("no-label-dialog"),
    Do([&] { s.VolumeName = ""; }),
    Do([&] { c.PrintLine(""); }),
    Do([&] { c.PrintLine("This Disk has no label.  Would you like to assign one now?"); }),
    Do([&] { c.PrintLine("Press A to assign volume name or S to skip this Disk."); }),
    AnswerStep(c, {{"A", "assign-label"}, {"S", "skip-unlabelled"}}),
    Label("assign-label"),
    LabelDiskette(),
    Do([&] { s.Relabelled = 1; }),
    Jump("process-first"),
    Label("skip-unlabelled"),
    Do([&] { shell_.RunCommand(kDeleteListing); }),
    // A label asked for earlier belongs to the diskette given up here; left raised, it would stop
    // the next diskette's preparation early and its raw listing would be appended.
    Do([&] { s.Relabelled = 0; }),
    Jump("next-prompt"),

    Label("accept"),
    Go({"next-prompt"}, [&] {
      if (s.SkipDisk != 1) return Next();
      // Lowered as it is used, so that one skipped diskette does not make this test skip a later
      // one too.
      s.SkipDisk = 0;
      return GoTo("next-prompt");
    }),
    Do([&] { c.Pause(2); }),
    Go({"process-first"}, [&] {
      // A diskette just labelled passes here twice. The first pass finds Relabelled at 1, lowers
      // it and goes back to list the diskette again; the second finds 0 and goes on towards the
      // write. Without the lowering, this test would send the diskette round again.
      if (s.Relabelled != 1) return Next();
      s.Relabelled = 0;
      return GoTo("process-first");
    }),
    If([&] { return s.VolumeName.empty(); }, GoTo("next-prompt")),
    Label("write-catalogue"),
    WriteCatalogue("next-prompt"),

    Label("next-prompt"),
    ForgetUnwrittenLabel(),
    Do([&] { c.ClearScreen(); }),
    Do([&] { s.OverwriteConfirmed = 0; }),
    Do([&] { c.MoveCursor(5, 1); }),
    Do([&] { c.PrintLine("Last Disk Read......"); }),
    Do([&] { c.PrintLine(""); }),
    Do([&] { c.PrintLine(s.VolumeName); }),
    Do([&] { c.PrintLine(""); }),
    Do([&] { c.Beep(); }),
    Do([&] { c.PrintLine("......Insert next diskette into Drive A: and Press C to Continue."); }),
    Do([&] { c.PrintLine(""); }),
    Do([&] { c.PrintLine("......Press E to EXIT."); }),
    AnswerStep(c, {{"C", "process-next"}, {"E", "exit-at-next-prompt"}}),

    Label("process-next"),
    Do([&] { CheckNextDisk(); }),
    after_failed_read("next-prompt"),
    If([&] { return s.VolumeName == catalogue::kNoLabel; }, GoTo("no-label-dialog")),
    If([&] { return s.VolumeName == "[]"; }, GoTo("next-prompt")),
    If([&] { return s.SkipDisk == 1; }, GoTo("next-prompt")),
    Do([&] { PrepareListing(); }),
    after_failed_read("next-prompt"),
    Jump("write-catalogue"),

    Label("exit-at-first-prompt"),
    Do([&] { c.ClearScreen(); }),
    Do([&] { shell_.RunCommand(kRestoreDisplayMode); }),
    Do([&] { EndProgram(); }),

    Label("exit-at-next-prompt"),
    Do([&] { c.ClearScreen(); }),
  });
}

}  // namespace diskcat::dialogue
