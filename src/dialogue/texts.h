#pragma once
// The commands the dialogue hands to the command interpreter and the colours of its screens, each
// written once.

#include <string_view>

namespace diskcat::dialogue {

// Lists the diskette in drive A: into the listing file.
inline constexpr std::string_view kListDiskette = "dir A:>dirx.txt";
// Lets the operator give the diskette in drive A: a name.
inline constexpr std::string_view kLabelDiskette = "Label A:";
// Keeps the listing as the previous diskette's.
inline constexpr std::string_view kCopyListingAside = "copy dirx.txt diry.txt>nul";
// Appends the listing to the output catalogue.
inline constexpr std::string_view kAppendListing = "copy dirz.udt + dirx.txt dirz.udt>nul";
inline constexpr std::string_view kDeleteListing = "del dirx.txt>nul";
inline constexpr std::string_view kDeletePreviousListing = "del diry.txt>nul";
// Gives the display back in its ordinary text mode.
inline constexpr std::string_view kRestoreDisplayMode = "mode co80";

struct Colour {
  int foreground = 0;
  int background = 0;
};

// Bright green on black: every screen's own colour.
inline constexpr Colour kNormalColour{10, 0};
// Blinking yellow on black: warnings and failures.
inline constexpr Colour kWarningColour{30, 0};

}  // namespace diskcat::dialogue
