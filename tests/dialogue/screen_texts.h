#pragma once
// The lines of the cataloguer's screens that several suites wait for or check.

namespace diskcat::testing {

inline constexpr char kFirstPrompt[] = "......Insert diskette into Drive A: and Press C to Continue.";
inline constexpr char kNextPrompt[] = "......Insert next diskette into Drive A: and Press C to Continue.";
inline constexpr char kNoLabelQuestion[] = "This Disk has no label.  Would you like to assign one now?";
inline constexpr char kLabelNotWritten[] = "The label was not written. Press any key to continue.";

}  // namespace diskcat::testing
