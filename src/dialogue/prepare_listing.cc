#include "catalogue/catalogue_lines.h"
#include "catalogue/working_files.h"
#include "dialogue/cataloguer.h"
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
using runtime::Next;
using runtime::Return;

// Any failure here is a failed read of the diskette: the trap runs once and the routine returns,
// leaving ReadFailed raised for the cataloguing loop, which then appends nothing.
void Cataloguer::PrepareListing() {
  SharedState& s = state_;
  runtime::Console& c = console_;
  std::vector<std::string>& lines = s.ListingLines;
  std::size_t next_free = 0, kept = 0;
  std::string master_line;
  // Takes the line by value: it may be lines[0] itself, which growing the table would move.
  auto store = [&](std::string line) {
    if (next_free >= lines.size()) lines.resize(next_free + 1);
    lines[next_free] = std::move(line);
  };
  runtime::RunSteps(trap_, kPrepareListingId, {EndsOnFailure(Group({
    Do([&] { next_free = 1; }),
    Do([&] { channels_.OpenForInput(1, catalogue::kListingFile); }),
    Do([&] { channels_.ReadLine(1, lines[0]); }),

    Label("read-line"),
    If([&] { return channels_.AtEnd(1); }, GoTo("write-back")),
    Do([&] { channels_.ReadLine(1, lines[0]); }),
    If([&] { return lines[0].empty(); }, GoTo("read-line")),
    If([&] { return !catalogue::IsVolumeLine(lines[0]); }, GoTo("keep-line")),
    Do([&] { ExtractVolumeName(); }),
    Go([&] {
      if (s.VolumeName != catalogue::kNoLabel) return Next();
      channels_.CloseAll();
      return Return();
    }),
    Do([&] { store(s.VolumeName); }),
    If([&] { return s.OverwriteConfirmed != 0; }, GoTo("after-master-check")),
    Do([&] { channels_.OpenForInput(3, CommandTail()); }),
    // Reads the master catalogue line by line up to the first line equal to the name.
    If([&] { return !channels_.FindLine(3, s.VolumeName, master_line); }, GoTo("end-master-check")),
    MasterCatalogueDialog({.after_overwrite = "clear-check-screen",
                           .after_rename = "end-master-check",
                           .rename_closes_every_channel = true,
                           .rename_raises_relabelled = true}),

    Label("end-master-check"),
    Do([&] { channels_.CloseChannel(3); }),
    Label("clear-check-screen"),
    Do([&] { c.ClearScreen(); }),

    Label("after-master-check"),
    Go([&] {
      // The listing is read again after the relabel: it must not stay open on channel 1.
      if (s.Relabelled == 1) {
        channels_.CloseAll();
        return Return();
      }
      ++next_free;
      return Next();
    }),
    Do([&] { channels_.ReadLine(1, lines[0]); }),
    Do([&] { channels_.ReadLine(1, lines[0]); }),
    Jump("read-line"),

    Label("keep-line"),
    Do([&] {
      store(lines[0]);
      ++next_free;
    }),
    Jump("read-line"),

    Label("write-back"),
    Do([&] { channels_.CloseAll(); }),
    Do([&] { kept = next_free - 1; }),
    Do([&] { c.ClearScreen(); }),
    Do([&] { channels_.OpenForOutput(1, catalogue::kListingFile); }),
    Do([&] {
      for (std::size_t index = 1; index <= kept; ++index) {
        lines[0] = lines[index];
        channels_.WriteLine(1, lines[0]);
        c.PrintLine(lines[0]);
      }
    }),
    Do([&] { channels_.CloseAll(); }),
    Do([&] { c.Pause(3); }),
  }))});
}

}  // namespace diskcat::dialogue
