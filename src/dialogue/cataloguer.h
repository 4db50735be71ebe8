#pragma once
// The cataloguing dialogue: the routines of a run, without arguments or results, working on the
// shared state and the working files. Each routine lives in a file of its own.

#include <string>
#include <string_view>

#include "dialogue/shared_state.h"
#include "dialogue/texts.h"
#include "services/channels.h"
#include "services/console.h"
#include "services/steps.h"
#include "services/trap.h"
#include "shell/run_command.h"

namespace diskcat {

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
  Cataloguer(Console& console, CommandBridge& shell, std::string command_tail);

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

  SharedState& state() { return state_; }
  Channels& channels() { return channels_; }
  Trap& trap() { return trap_; }

 private:
  std::string CommandTail() const { return command_tail_; }
  void SetColour(Colour colour) { console_.SetColour(colour.foreground, colour.background); }
  // The master-catalogue dialog, drawn over whatever the screen shows.
  Step DrawMasterCatalogueDialog();
  // The dialog with its overwrite, skip and rename answers; a skip ends the routine.
  Step MasterCatalogueDialog(const MasterCatalogueAnswers& answers);

  Console& console_;
  CommandBridge& shell_;
  std::string command_tail_;
  Channels channels_;
  Trap trap_;
  SharedState state_;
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

}  // namespace diskcat
