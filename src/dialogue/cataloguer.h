#pragma once
// The cataloguing dialogue: the routines of a run, without arguments or results, working on the
// shared state and the working files. Each routine lives in a file of its own.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "dialogue/shared_state.h"
#include "dialogue/texts.h"
#include "posix/error.h"
#include "runtime/channels.h"
#include "runtime/console.h"
#include "runtime/steps.h"
#include "runtime/trap.h"
#include "shell/run_command.h"

namespace diskcat::dialogue {

// Where the answers to the master-catalogue dialog lead in the routine that shows it.
struct MasterCatalogueAnswers {
  // The label the check goes on at once the operator chose to overwrite.
  std::string_view after_overwrite;
  // The label the routine goes on at once the diskette has been labelled.
  std::string_view after_rename;
  // After labelling, every channel is closed; otherwise only the master catalogue's.
  bool rename_closes_every_channel = false;
  // After labelling, Relabelled is raised: the caller reads the diskette again.
  bool rename_raises_relabelled = false;
};

class Cataloguer {
 public:
  // `command_tail` is the master catalogue's name as the command tail gives it.
  Cataloguer(runtime::Console& console, shell::CommandBridge& shell, std::string command_tail);

  // The process entry: screen, trap, the cataloguing loop, tidying up. Ends by EndProgram.
  void ProgramMain();
  // The loop of prompts; returns when the operator exits at the next-diskette prompt.
  void RunCatalogue();
  // Reads three lines of the listing; a short or missing listing fails into the trap.
  void ProbeListing();
  // The trap routine: reports the unreadable diskette and raises ReadFailed.
  void OnReadFailure();
  // Turns the volume line in ListingLines[0] into VolumeName.
  void ExtractVolumeName();
  // Rewrites the listing in catalogue form, checking the master catalogue on the way.
  void PrepareListing();
  // Lists a later diskette and checks it against both catalogues and the previous diskette.
  void CheckNextDisk();
  // Closes every channel and ends the run (throws ProgramEnded).
  void EndProgram();

  // How the read-failure screen tells that drive A: is left at its default device and that device
  // does not exist. Without a test of its own it looks at the process environment and the device.
  void SetDefaultDriveMissing(std::function<bool()> test) { default_drive_missing_ = std::move(test); }

  SharedState& state() { return state_; }
  runtime::Channels& channels() { return channels_; }
  runtime::Trap& trap() { return trap_; }

 private:
  std::string CommandTail() const { return command_tail_; }
  void SetColour(Colour colour) { console_.SetColour(colour.foreground, colour.background); }
  // The master-catalogue dialog, drawn over whatever the screen shows.
  runtime::Step DrawMasterCatalogueDialog();
  // The dialog with its overwrite, skip and rename answers; a skip ends the routine.
  runtime::Step MasterCatalogueDialog(const MasterCatalogueAnswers& answers);
  // Lists the diskette into the listing file, keeping the interpreter's message when it failed.
  runtime::Step ListDiskette();
  // Lets the operator label the diskette; a label that could not be written leaves the
  // interpreter's message on the screen until a key pressed after it appeared, and the name typed
  // then stands for the diskette's own (see unwritten_label_).
  runtime::Step LabelDiskette();
  // The diskette in the drive is given up: a name typed for it no longer stands for any.
  runtime::Step ForgetUnwrittenLabel();
  // Keeps the listing aside and appends it to the output catalogue, then goes to `after`. A write
  // that fails is shown with its file and reason until a key is pressed, and the diskette counts as
  // not read: its name is forgotten and the previous listing no longer holds it.
  runtime::Step WriteCatalogue(std::string_view after);
  // The line under the read-failure message that names what failed.
  std::string ReadFailureCause();
  bool DefaultDriveMissing() const;

  runtime::Console& console_;
  shell::CommandBridge& shell_;
  std::string command_tail_;
  runtime::Channels channels_;
  runtime::Trap trap_;
  SharedState state_;
  std::function<bool()> default_drive_missing_;
  // What the listing command wrote when it failed; nothing after a listing that was made.
  std::optional<std::string> listing_failure_;
  // The cause the read-failure screen showed last, for the failures that follow from it.
  std::string last_failure_cause_;
  // The working file that could not be written, while its failure is shown.
  std::string unwritten_file_;
  // The label typed for the diskette in the drive that it could not take ("" when removing its
  // label failed). Until the operator is asked for another diskette, its listings are read as if
  // the label had been written: the catalogue and every check use this name.
  std::optional<std::string> unwritten_label_;
  // The run's catalogue before the append of a listing, to tell after a failed append whether
  // the listing is in it all the same; and why a failed append could not be settled.
  std::optional<std::uint64_t> catalogue_size_before_;
  posix::Error unsettled_append_;
};

// Identifies each routine in the fatal report's address.
enum RoutineId {
  kProgramMainId = 1,
  kRunCatalogueId,
  kProbeListingId,
  kOnReadFailureId,
  kExtractVolumeNameId,
  kPrepareListingId,
  kCheckNextDiskId,
};

}  // namespace diskcat::dialogue
