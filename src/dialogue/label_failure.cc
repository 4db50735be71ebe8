#include "dialogue/cataloguer.h"
#include "dialogue/texts.h"
#include "diskcat/runtime/steps.h"

namespace diskcat {

Step Cataloguer::LabelDiskette() {
  return Group({
    Do([this] { shell_.RunCommand(kLabelDiskette); }),
    // The interpreter has named the cause on the screen; the next screen would clear it at once.
    Do([this] {
      if (shell_.LastExitStatus() == 0) return;
      console_.PrintLine("The label was not written. Press any key to continue.");
      console_.ReadKey();
    }),
  });
}

}  // namespace diskcat
