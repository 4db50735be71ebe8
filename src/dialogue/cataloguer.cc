#include "dialogue/cataloguer.h"

#include "catalogue/working_files.h"

namespace diskcat::dialogue {

Cataloguer::Cataloguer(runtime::Console& console, shell::CommandBridge& shell, std::string command_tail)
    : console_(console),
      shell_(shell),
      command_tail_(std::move(command_tail)),
      channels_({std::string(catalogue::kListingFile), std::string(catalogue::kPreviousListingFile), std::string(catalogue::kOutputCatalogue)}) {}

void Cataloguer::EndProgram() {
  try {
    channels_.CloseAll();
  } catch (const dos::SystemError&) {
    // The program ends either way; what could not be written out is gone.
  }
  throw runtime::ProgramEnded{};
}

}  // namespace diskcat::dialogue
