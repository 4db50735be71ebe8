#include "catalogue/catalogue_lines.h"
#include "catalogue/working_files.h"
#include "dialogue/cataloguer.h"
#include "services/ascii.h"
#include "services/steps.h"

namespace diskcat {
void Cataloguer::RunCatalogue() {
  SharedState& s = state_;
  Console& c = console_;
  std::string key;
  // A failed read forgets the name; the operator goes back to a prompt.
  auto after_failed_read = [&](std::string_view prompt) {
    return Go([&s, prompt] {
      if (s.ReadFailed != 1) return Next();
      s.ReadFailed = 0;
      s.VolumeName = "";
      return GoTo(prompt);
    });
  };
  RunSteps(trap_, kRunCatalogueId, {
    Label("S"),
    Do([&] { s.ReadFailed = s.SkipDisk = s.OverwriteConfirmed = s.Relabelled = 0; }),
    Do([&] { c.ClearScreen(); }),
    Do([&] { c.MoveCursor(10, 1); }),
    Do([&] { c.PrintLine(""); }),
    Do([&] { c.PrintLine("Creating temp files for program use......"); }),
    Do([&] { c.Pause(2); }),
    Do([&] { channels_.OpenForOutput(1, kOutputCatalogue); }),
    Do([&] { channels_.OpenForOutput(2, kPreviousListingFile); }),
    Do([&] { s.ListingLines[0] = ""; }),
    Do([&] { channels_.WriteLine(2, s.ListingLines[0]); }),
    Do([&] { channels_.CloseAll(); }),

    Label("F"),
    Do([&] { c.ClearScreen(); }),
    Do([&] { c.MoveCursor(7, 1); }),
    Do([&] { c.PrintLine(""); }),
    Do([&] { c.PrintLine("......Insert diskette into Drive A: and Press C to Continue."); }),
    Do([&] { c.PrintLine(""); }),
    Do([&] { c.PrintLine("......Press E to EXIT."); }),
    Go([&] {
      key = Capitalised(c.ReadKey());
      if (key == "C") return GoTo("P");
      if (key == "E") return GoTo("X1");
      return Repeat();
    }),

    Label("P"),
    Do([&] { c.ClearScreen(); }),
    Do([&] { c.MoveCursor(10, 1); }),
    Do([&] { c.PrintLine("......Processing Disk Information......"); }),
    Do([&] { shell_.RunCommand("dir A:>dirx.txt"); }),
    Do([&] { ProbeListing(); }),
    after_failed_read("F"),
    Do([&] { PrepareListing(); }),
    after_failed_read("F"),
    Go([&] { return s.VolumeName == kNoLabel ? GoTo("N") : GoTo("A"); }),

    Label("N"),
    Do([&] { s.VolumeName = ""; }),
    Do([&] { c.PrintLine(""); }),
    Do([&] { c.PrintLine("This Disk has no label.  Would you like to assign one now?"); }),
    Do([&] { c.PrintLine("Press A to assign volume name or S to skip this Disk."); }),
    Go([&] {
      key = Capitalised(c.ReadKey());
      if (key == "A") return GoTo("N-assign");
      if (key == "S") return GoTo("N-skip");
      return Repeat();
    }),
    Label("N-assign"),
    Do([&] { shell_.RunCommand("Label A:"); }),
    Do([&] { s.Relabelled = 1; }),
    Jump("P"),
    Label("N-skip"),
    Do([&] { shell_.RunCommand("del dirx.txt>nul"); }),
    // A label asked for earlier belongs to the diskette given up here; left raised, it would stop
    // the next diskette's preparation early and its raw listing would be appended.
    Do([&] { s.Relabelled = 0; }),
    Jump("L"),

    Label("A"),
    Go([&] {
      if (s.SkipDisk != 1) return Next();
      s.SkipDisk = 0;
      return GoTo("L");
    }),
    Do([&] { c.Pause(2); }),
    Go([&] {
      if (s.Relabelled != 1) return Next();
      s.Relabelled = 0;
      return GoTo("P");
    }),
    If([&] { return s.VolumeName.empty(); }, GoTo("L")),
    Do([&] { shell_.RunCommand("copy dirx.txt diry.txt>nul"); }),
    Do([&] { shell_.RunCommand("copy dirz.udt + dirx.txt dirz.udt>nul"); }),

    Label("L"),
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
    Go([&] {
      key = Capitalised(c.ReadKey());
      if (key == "C") return GoTo("Q");
      if (key == "E") return GoTo("X2");
      return Repeat();
    }),

    Label("Q"),
    Do([&] { CheckNextDisk(); }),
    after_failed_read("L"),
    If([&] { return s.VolumeName == kNoLabel; }, GoTo("N")),
    If([&] { return s.VolumeName == "[]"; }, GoTo("L")),
    If([&] { return s.SkipDisk == 1; }, GoTo("L")),
    Do([&] { PrepareListing(); }),
    after_failed_read("L"),
    Do([&] { shell_.RunCommand("copy dirx.txt diry.txt>nul"); }),
    Do([&] { shell_.RunCommand("copy dirz.udt + dirx.txt dirz.udt>nul"); }),
    Jump("L"),

    Label("X1"),
    Do([&] { c.ClearScreen(); }),
    Do([&] { shell_.RunCommand("mode co80"); }),
    Do([&] { EndProgram(); }),

    Label("X2"),
    Do([&] { c.ClearScreen(); }),
  });
}

}  // namespace diskcat
