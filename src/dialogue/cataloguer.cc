#include "dialogue/cataloguer.h"

#include "catalogue/working_files.h"

namespace diskcat {

Cataloguer::Cataloguer(Console& console, CommandBridge& shell, std::string command_tail)
    : console_(console),
      shell_(shell),
      command_tail_(std::move(command_tail)),
      channels_({std::string(kListingFile), std::string(kPreviousListingFile), std::string(kOutputCatalogue)}) {}

void Cataloguer::EndProgram() {
  try {
    channels_.CloseAll();
  } catch (const dos::SystemError&) {
    // The program ends either way; what could not be written out is gone.
  }
  throw ProgramEnded{};
}

}  // namespace diskcat
