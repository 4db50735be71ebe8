#pragma once
// What the catalogue keeps of a listing line, and the forms of a volume name.

#include <string>
#include <string_view>

namespace diskcat::catalogue {

// The value of the volume name for a diskette whose listing says it has no label.
inline constexpr std::string_view kNoLabel = "No Label";
// The words the listing command writes after "has" for an unlabelled diskette.
inline constexpr std::string_view kNoLabelWords = "no label";
// The end-of-text marker appended to a volume line before the name is cut out (code 135).
inline constexpr char kNameMarker = '\x87';

// A line that starts with " Volume in" (the whole line when shorter is compared).
bool IsVolumeLine(std::string_view line);

// The volume name value for the text cut out of a volume line.
std::string VolumeNameFor(std::string_view text);

// The start of the volume name: one past the position (1-based, 0 for none) of the sixth blank
// that searches restarting from position 1 after a miss reach.
std::size_t CutPosition(std::string_view line);

}  // namespace diskcat::catalogue
