#include "catalogue/catalogue_lines.h"
#include "catalogue/working_files.h"
#include "dialogue/cataloguer.h"
#include "services/ascii.h"
#include "services/steps.h"

namespace diskcat {

// Once a catalogue cannot be opened or read, searching it again could only fail again: those
// steps end the routine after the trap has run, with ReadFailed raised for the cataloguing loop.
void Cataloguer::CheckNextDisk() {
  SharedState& s = state_;
  Console& c = console_;
  std::string& line0 = s.ListingLines[0];
  std::string previous_name, catalogue_line, key;
  RunSteps(trap_, kCheckNextDiskId, {
    Label("T"),
    Do([&] { c.ClearScreen(); }),
    Do([&] { c.MoveCursor(10, 1); }),
    Do([&] { c.PrintLine("......Processing Disk Information......"); }),
    Do([&] { shell_.RunCommand("dir A:>dirx.txt"); }),
    Do([&] { ProbeListing(); }),
    Go([&] {
      if (s.ReadFailed != 1) return Next();
      s.VolumeName = "";
      return Return();
    }),
    Do([&] { channels_.OpenForInput(1, kListingFile); }),
    Do([&] { channels_.OpenForInput(2, kPreviousListingFile); }),
    Do([&] { channels_.ReadLine(1, line0); }),
    Do([&] { channels_.ReadLine(1, line0); }),
    Do([&] { ExtractVolumeName(); }),
    Do([&] { c.PrintLine(""); }),
    Do([&] { channels_.ReadLine(2, previous_name); }),
    Do([&] { channels_.CloseAll(); }),
    If([&] { return s.OverwriteConfirmed != 0; }, GoTo("D")),

    EndsOnFailure(Do([&] { channels_.OpenForInput(3, kOutputCatalogue); })),
    Label("output-search"),
    EndsOnFailure(If([&] { return channels_.AtEnd(3); }, GoTo("G"))),
    EndsOnFailure(Do([&] { channels_.ReadLine(3, catalogue_line); })),
    EndsOnFailure(If([&] { return s.VolumeName != catalogue_line; }, GoTo("output-search"))),
    Do([&] { c.SetColour(30, 0); }),
    Do([&] { c.MoveCursor(15, 17); }),
    Do([&] { c.Beep(); }),
    Do([&] { c.PrintLine("!!!! This disk has already been processed !!!!"); }),
    Do([&] { c.SetColour(10, 0); }),
    Do([&] { c.MoveCursor(19, 15); }),
    Do([&] { c.PrintLine("If you need to rename this diskette, please press R"); }),
    Do([&] { c.MoveCursor(20, 29); }),
    Do([&] { c.PrintLine("or press C to continue."); }),
    Label("processed-answer"),
    Do([&] { key = Capitalised(c.ReadKey()); }),
    If([&] { return key == "C"; }, GoTo("processed-continue")),
    If([&] { return key == "R"; }, GoTo("processed-rename")),
    Jump("processed-answer"),
    Label("processed-continue"),
    Do([&] { s.SkipDisk = 1; }),
    Do([&] { channels_.CloseAll(); }),
    Leave(),
    Label("processed-rename"),
    Do([&] { s.SkipDisk = 0; }),
    Do([&] { shell_.RunCommand("Label A:"); }),
    Do([&] { s.OverwriteConfirmed = 0; }),
    Do([&] { channels_.CloseChannel(3); }),
    Jump("T"),

    Label("G"),
    EndsOnFailure(Do([&] { channels_.CloseChannel(3); })),
    EndsOnFailure(Do([&] { channels_.OpenForInput(3, CommandTail()); })),
    Label("master-search"),
    EndsOnFailure(If([&] { return channels_.AtEnd(3); }, GoTo("H"))),
    EndsOnFailure(Do([&] { channels_.ReadLine(3, catalogue_line); })),
    EndsOnFailure(If([&] { return s.VolumeName != catalogue_line; }, GoTo("master-search"))),
    DrawMasterCatalogueDialog(),
    Label("master-answer"),
    Do([&] { key = Capitalised(c.ReadKey()); }),
    If([&] { return key == "O"; }, GoTo("master-overwrite")),
    If([&] { return key == "S"; }, GoTo("master-skip")),
    If([&] { return key == "R"; }, GoTo("master-rename")),
    Jump("master-answer"),
    Label("master-overwrite"),
    Do([&] { s.SkipDisk = 0; }),
    Do([&] { s.OverwriteConfirmed = 1; }),
    Do([&] { channels_.CloseChannel(3); }),
    Jump("C"),
    Label("master-skip"),
    Do([&] { s.SkipDisk = 1; }),
    Do([&] { channels_.CloseAll(); }),
    Leave(),
    Label("master-rename"),
    Do([&] { s.SkipDisk = 0; }),
    Do([&] { shell_.RunCommand("Label A:"); }),
    Do([&] { s.OverwriteConfirmed = 0; }),
    Do([&] { channels_.CloseChannel(3); }),
    Jump("T"),

    Label("H"),
    Do([&] { channels_.CloseChannel(3); }),
    Label("C"),
    Do([&] { c.ClearScreen(); }),

    Label("D"),
    If([&] { return s.VolumeName != previous_name; }, GoTo("accept")),
    Do([&] { c.SetColour(30, 0); }),
    Do([&] { c.MoveCursor(15, 30); }),
    Do([&] { c.Beep(); }),
    Do([&] { c.PrintLine("......Same Disk......"); }),
    Do([&] { c.Pause(3); }),
    Do([&] { s.SkipDisk = 1; }),
    Do([&] { c.SetColour(10, 0); }),
    Leave(),
    Label("accept"),
    Do([&] { s.SkipDisk = 0; }),
    If([&] { return s.VolumeName == kNoLabel; }, Return()),
    If([&] { return s.VolumeName == "[]"; }, Return()),
    Do([&] { shell_.RunCommand("copy dirx.txt diry.txt>nul"); }),
  });
}

}  // namespace diskcat
