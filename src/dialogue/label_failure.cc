#include "dialogue/cataloguer.h"
#include "dialogue/texts.h"
#include "runtime/steps.h"

namespace diskcat::dialogue {

using runtime::Do;
using runtime::Group;
using runtime::Step;

Step Cataloguer::LabelDiskette() {
  return Group({
    Do([this] { shell_.RunCommand(kLabelDiskette); }),
    // The interpreter has named the cause on the screen; the next screen would clear it at once.
    Do([this] {
      if (shell_.LastExitStatus() == 0) return;
      console_.PrintLine("The label was not written. Press any key to continue.");
      console_.ReadFreshKey();
    }),
    // A diskette that cannot be labelled (write-protected, a read-only image or image format) is
    // still catalogued, under the name typed for it. One that took its label reads as it is again.
    Do([this] {
      const std::optional<std::string>& tried = shell_.LastLabelTried();
      if (!tried) return;
      if (shell_.LastExitStatus() == 0) {
        unwritten_label_.reset();
      } else {
        unwritten_label_ = *tried;
      }
    }),
  });
}

Step Cataloguer::ForgetUnwrittenLabel() {
  return Do([this] { unwritten_label_.reset(); });
}

}  // namespace diskcat::dialogue
