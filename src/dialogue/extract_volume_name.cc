/*
 * Cuts the volume name out of the first listing line and normalises it, after which a label the
 * diskette could not take replaces the result.
 */
#include "catalogue/catalogue_lines.h"
#include "dialogue/cataloguer.h"
#include "runtime/steps.h"
#include "dos/system_error.h"
#include "text/text_limit.h"

namespace diskcat::dialogue {

using runtime::Do;

void Cataloguer::ExtractVolumeName() {
  std::string& line = state_.ListingLines[0];
  // cut is a 0-based index, marker one past the found index, or 0 if nothing is found. With cut 22
  // and the marker at index 33, marker is 34 and the name has 34 - 22 - 1 = 11 characters.
  std::size_t cut = 0, marker = 0;
  runtime::RunSteps(trap_, kExtractVolumeNameId, {
    Do([&] {
      if (line.size() >= text::kLongestText) throw dos::SystemError(dos::kOutOfStringSpace);
      // Appended so that the search finds an end even when the line has no marker of its own.
      line += catalogue::kNameMarker;
    }),
    Do([&] { cut = catalogue::CutPosition(line); }),
    Do([&] { marker = line.find(catalogue::kNameMarker, cut) + 1; }),
    Do([&] { state_.VolumeName = marker > cut ? line.substr(cut, marker - cut - 1) : ""; }),
    Do([&] { state_.VolumeName = catalogue::VolumeNameFor(state_.VolumeName); }),
    // The label typed for this diskette that it could not take is its name, as if written.
    Do([&] {
      if (!unwritten_label_) return;
      // A typed label ABC becomes [ABC]; an empty one becomes kNoLabel, not [].
      state_.VolumeName = unwritten_label_->empty() ? std::string(catalogue::kNoLabel) : "[" + *unwritten_label_ + "]";
    }),
  });
}

}  // namespace diskcat::dialogue
