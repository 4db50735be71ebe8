#include "catalogue/working_files.h"
#include "dialogue/cataloguer.h"
#include "dialogue/texts.h"
#include "diskcat/runtime/steps.h"

namespace diskcat {

Step Cataloguer::WriteCatalogue(std::string_view after) {
  SharedState& s = state_;
  Console& c = console_;
  auto failed = [this] { return shell_.LastExitStatus() != 0; };
  // The interpreter names the cause on its terminal; an interpreter that ended without a word
  // still leaves its exit status.
  auto reason = [this] {
    const std::string message = shell_.LastMessage();
    if (!message.empty()) return message;
    return "The command interpreter ended with status " + std::to_string(shell_.LastExitStatus()) + ".";
  };
  return Group({
    Do([this] { shell_.RunCommand(kCopyListingAside); }),
    If([failed] { return !failed(); }, GoTo("append-listing")),
    Do([this] { unwritten_file_ = kPreviousListingFile; }),
    Jump("catalogue-not-written"),

    Label("append-listing"),
    Do([this] { shell_.RunCommand(kAppendListing); }),
    If([failed] { return !failed(); }, GoTo(after)),
    Do([this] { unwritten_file_ = kOutputCatalogue; }),
    // The previous listing now names this diskette, which the catalogue does not hold: offered
    // again, it would be taken for the same diskette and never catalogued. The previous listing
    // is forgotten, as at the start of the run.
    Do([this] { channels_.OpenForOutput(2, kPreviousListingFile); }),
    Do([this] { channels_.WriteLine(2, ""); }),
    Do([this] { channels_.CloseAll(); }),

    Label("catalogue-not-written"),
    Do([&c] { c.Beep(); }),
    Do([&c] { c.ClearScreen(); }),
    Do([&c] { c.MoveCursor(10, 1); }),
    Do([this] { SetColour(kWarningColour); }),
    Do([this] { console_.PrintLine("The catalogue could not be written: " + unwritten_file_); }),
    Do([this] { SetColour(kNormalColour); }),
    Do([&c, reason] { c.PrintLine(reason()); }),
    Do([&c] { c.PrintLine(""); }),
    Do([&c] { c.PrintLine("This diskette was not catalogued."); }),
    Do([&c] { c.PrintLine(""); }),
    Do([&c] { c.PrintLine("Press any key to continue."); }),
    Do([&c] { c.ReadFreshKey(); }),
    Do([&s] { s.VolumeName = ""; }),
    Jump(after),
  });
}

}  // namespace diskcat
