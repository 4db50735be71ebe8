#include "catalogue/catalogue_lines.h"
#include "dialogue/cataloguer.h"
#include "runtime/steps.h"
#include "dos/system_error.h"
#include "text/text_limit.h"

namespace diskcat {
void Cataloguer::ExtractVolumeName() {
  std::string& line = state_.ListingLines[0];
  std::size_t cut = 0, marker = 0;
  RunSteps(trap_, kExtractVolumeNameId, {
    Do([&] {
      if (line.size() >= kLongestText) throw SystemError(kOutOfStringSpace);
      line += kNameMarker;
    }),
    Do([&] { cut = CutPosition(line); }),
    Do([&] { marker = line.find(kNameMarker, cut) + 1; }),
    Do([&] { state_.VolumeName = marker > cut ? line.substr(cut, marker - cut - 1) : ""; }),
    Do([&] { state_.VolumeName = VolumeNameFor(state_.VolumeName); }),
    // The label typed for this diskette that it could not take is its name, as if written.
    Do([&] {
      if (!unwritten_label_) return;
      state_.VolumeName = unwritten_label_->empty() ? std::string(kNoLabel) : "[" + *unwritten_label_ + "]";
    }),
  });
}

}  // namespace diskcat
