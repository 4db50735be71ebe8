#include <sys/stat.h>

#include "catalogue/catalogue_door.h"
#include "catalogue/working_files.h"
#include "dialogue/cataloguer.h"
#include "dialogue/texts.h"
#include "runtime/steps.h"
#include "dos/dos_path.h"

namespace diskcat::dialogue {

using runtime::Do;
using runtime::GoTo;
using runtime::Group;
using runtime::If;
using runtime::Jump;
using runtime::Label;
using runtime::Step;

namespace {

std::optional<std::uint64_t> SizeOf(std::string_view name) {
  struct stat info;
  if (::stat(dos::ResolveDosPath(name).path.c_str(), &info) != 0) return std::nullopt;
  return static_cast<std::uint64_t>(info.st_size);
}

}  // namespace

Step Cataloguer::WriteCatalogue(std::string_view after) {
  SharedState& s = state_;
  runtime::Console& c = console_;
  auto failed = [this] { return shell_.LastExitStatus() != 0; };
  // The interpreter names the cause on its terminal; an interpreter that ended without a word
  // still leaves its exit status.
  auto reason = [this] {
    if (!unsettled_append_.ok()) return unsettled_append_.Message();
    const std::string message = shell_.LastMessage();
    if (!message.empty()) return message;
    return "The command interpreter ended with status " + std::to_string(shell_.LastExitStatus()) + ".";
  };
  return Group({
    Do([this] { shell_.RunCommand(kCopyListingAside); }),
    If([failed] { return !failed(); }, GoTo("append-listing")),
    Do([this] { unwritten_file_ = catalogue::kPreviousListingFile; }),
    Jump("catalogue-not-written"),

    Label("append-listing"),
    Do([this] { catalogue_size_before_ = SizeOf(catalogue::kOutputCatalogue); }),
    Do([this] { unsettled_append_ = {}; }),
    Do([this] { shell_.RunCommand(kAppendListing); }),
    If([failed] { return !failed(); }, GoTo(after)),
    // An interpreter that failed (or was killed) may have left its append unfinished, or may
    // have finished it before it ended: the append is settled now, and the catalogue then says
    // whether the diskette is in it.
    Do([this] { unsettled_append_ = catalogue::SettleCatalogue(dos::ResolveDosPath(catalogue::kOutputCatalogue).path); }),
    If([this] { return unsettled_append_.ok() && SizeOf(catalogue::kOutputCatalogue) > catalogue_size_before_; }, GoTo(after)),
    Do([this] { unwritten_file_ = catalogue::kOutputCatalogue; }),
    // The previous listing now names this diskette, which the catalogue does not hold: offered
    // again, it would be taken for the same diskette and never catalogued. The previous listing
    // is forgotten, as at the start of the run.
    Do([this] { channels_.OpenForOutput(2, catalogue::kPreviousListingFile); }),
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

}  // namespace diskcat::dialogue
