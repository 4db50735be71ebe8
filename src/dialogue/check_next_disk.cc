/*
 * Decides whether the diskette in the drive is to be catalogued, leaving the verdict in SkipDisk
 * and its name in VolumeName. The name is looked up in the output catalogue, then in the master
 * catalogue, and last compared with the previous diskette's; a confirmed overwrite skips both
 * lookups but not the comparison. Both catalogues are read on channel 3, so one is closed before
 * the other is opened. A rename clears the overwrite answer and starts again from the listing, so
 * the new name passes the same checks.
 */
#include "catalogue/catalogue_lines.h"
#include "catalogue/working_files.h"
#include "dialogue/answer_step.h"
#include "dialogue/cataloguer.h"
#include "dialogue/texts.h"
#include "runtime/steps.h"

namespace diskcat::dialogue {

using runtime::Do;
using runtime::EndsOnFailure;
using runtime::Go;
using runtime::GoTo;
using runtime::Group;
using runtime::If;
using runtime::Jump;
using runtime::Label;
using runtime::Leave;
using runtime::Next;
using runtime::Return;

// Once a catalogue cannot be opened or read, searching it again could only fail again: those
// steps end the routine after the trap has run, with ReadFailed raised for the cataloguing loop.
void Cataloguer::CheckNextDisk() {
  SharedState& s = state_;
  runtime::Console& c = console_;
  // ExtractVolumeName works on this same element, so the second line read from the listing is the
  // one it takes apart. Growing ListingLines would move the element and leave the reference
  // dangling, so the table must not be resized while the steps use it.
  std::string& line0 = s.ListingLines[0];
  // The steps capture these by reference, so they are declared outside the list and keep their
  // values from step to step. previous_name is the first line of the previous listing, read again
  // on each pass through list-diskette.
  std::string previous_name, catalogue_line;
  // The lookups test for a name that is not found: a missing name jumps ahead, while a found one
  // falls through to its dialog. At accept, a diskette without a usable name returns before the
  // copy, so the previous listing stays as it was.
  runtime::RunSteps(trap_, kCheckNextDiskId, {
    Label("list-diskette"),
    Do([&] { c.ClearScreen(); }),
    Do([&] { c.MoveCursor(10, 1); }),
    Do([&] { c.PrintLine("......Processing Disk Information......"); }),
    ListDiskette(),
    Do([&] { ProbeListing(); }),
    Go([&] {
      // A failed probe shows here as ReadFailed, set by the trap routine, which has also emptied
      // the listing file. Going on would read lines that are not there; clearing the name keeps
      // the last diskette's from standing for this one.
      if (s.ReadFailed != 1) return Next();
      s.VolumeName = "";
      return Return();
    }),
    Do([&] { channels_.OpenForInput(1, catalogue::kListingFile); }),
    Do([&] { channels_.OpenForInput(2, catalogue::kPreviousListingFile); }),
    Do([&] { channels_.ReadLine(1, line0); }),
    Do([&] { channels_.ReadLine(1, line0); }),
    Do([&] { ExtractVolumeName(); }),
    Do([&] { c.PrintLine(""); }),
    Do([&] { channels_.ReadLine(2, previous_name); }),
    Do([&] { channels_.CloseAll(); }),
    If([&] { return s.OverwriteConfirmed != 0; }, GoTo("same-diskette-test")),

    EndsOnFailure(Group({
      Do([&] { channels_.OpenForInput(3, catalogue::kOutputCatalogue); }),
      // Reads the catalogue line by line up to the first line equal to the name.
      If([&] { return !channels_.FindLine(3, s.VolumeName, catalogue_line); }, GoTo("master-check")),
    })),
    Do([&] { SetColour(kWarningColour); }),
    Do([&] { c.MoveCursor(15, 17); }),
    Do([&] { c.Beep(); }),
    Do([&] { c.PrintLine("!!!! This disk has already been processed !!!!"); }),
    Do([&] { SetColour(kNormalColour); }),
    Do([&] { c.MoveCursor(19, 15); }),
    Do([&] { c.PrintLine("If you need to rename this diskette, please press R"); }),
    Do([&] { c.MoveCursor(20, 29); }),
    Do([&] { c.PrintLine("or press C to continue."); }),
    AnswerStep(c, {{"C", "processed-continue"}, {"R", "processed-rename"}}),
    Label("processed-continue"),
    Do([&] { s.SkipDisk = 1; }),
    Do([&] { channels_.CloseAll(); }),
    Leave(),
    Label("processed-rename"),
    Do([&] { s.SkipDisk = 0; }),
    LabelDiskette(),
    Do([&] { s.OverwriteConfirmed = 0; }),
    Do([&] { channels_.CloseChannel(3); }),
    Jump("list-diskette"),

    Label("master-check"),
    EndsOnFailure(Group({
      Do([&] { channels_.CloseChannel(3); }),
      Do([&] { channels_.OpenForInput(3, CommandTail()); }),
      If([&] { return !channels_.FindLine(3, s.VolumeName, catalogue_line); }, GoTo("master-not-found")),
    })),
    MasterCatalogueDialog({.after_overwrite = "clear-check-screen",
                           .after_rename = "list-diskette",
                           .rename_closes_every_channel = false,
                           .rename_raises_relabelled = false}),

    Label("master-not-found"),
    Do([&] { channels_.CloseChannel(3); }),
    Label("clear-check-screen"),
    Do([&] { c.ClearScreen(); }),

    Label("same-diskette-test"),
    If([&] { return s.VolumeName != previous_name; }, GoTo("accept")),
    Do([&] { SetColour(kWarningColour); }),
    Do([&] { c.MoveCursor(15, 30); }),
    Do([&] { c.Beep(); }),
    Do([&] { c.PrintLine("......Same Disk......"); }),
    Do([&] { c.Pause(3); }),
    Do([&] { s.SkipDisk = 1; }),
    Do([&] { SetColour(kNormalColour); }),
    Leave(),
    Label("accept"),
    Do([&] { s.SkipDisk = 0; }),
    If([&] { return s.VolumeName == catalogue::kNoLabel; }, Return()),
    If([&] { return s.VolumeName == "[]"; }, Return()),
    Do([&] { shell_.RunCommand(kCopyListingAside); }),
  });
}

}  // namespace diskcat::dialogue
