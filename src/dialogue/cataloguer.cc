#include "dialogue/cataloguer.h"

namespace diskcat {

Cataloguer::Cataloguer(Console& console, CommandBridge& shell, std::string command_tail)
    : console_(console), shell_(shell), command_tail_(std::move(command_tail)) {}

Step Cataloguer::DrawMasterCatalogueDialog() {
  Console& c = console_;
  return Group({
    Do([&c] { c.SetColour(30, 0); }),
    Do([&c] { c.MoveCursor(15, 15); }),
    Do([&c] { c.Beep(); }),
    Do([this] { console_.PrintLine("!!!! " + CommandTail() + " Already contains Volume Name !!!!"); }),
    Do([&c] { c.SetColour(10, 0); }),
    Do([&c] { c.MoveCursor(19, 12); }),
    Do([&c] { c.PrintLine("If you would wish to overwrite existing disk information"); }),
    Do([&c] { c.MoveCursor(20, 8); }),
    Do([&c] { c.PrintLine("then press O to overwrite or S to skip this disk or R to rename."); }),
  });
}

void Cataloguer::EndProgram() {
  try {
    channels_.CloseAll();
  } catch (const SystemError&) {
    // The program ends either way; what could not be written out is gone.
  }
  throw ProgramEnded{};
}

}  // namespace diskcat
