#pragma once
// The state the cataloguing routines share for the whole run. Everything else that survives from
// one diskette to the next is in the working files.

#include <string>
#include <vector>

namespace diskcat::dialogue {

struct SharedState {
  // The current diskette's name: "[" + name + "]", "[]", "No Label" or "".
  std::string VolumeName;
  // Element 0 is the buffer of every line read; from 1 on, the lines of the catalogue listing
  // being built. Room for 500 is made at the start; a longer listing grows it, losing nothing.
  std::vector<std::string> ListingLines = std::vector<std::string>(501);
  // The current diskette is not to be appended.
  int SkipDisk = 0;
  // The operator chose to overwrite; the catalogue checks wait for the next-diskette prompt.
  int OverwriteConfirmed = 0;
  // The diskette was just labelled and is to be read again.
  int Relabelled = 0;
  // Raised by the trap routine; tested and cleared by the cataloguing loop.
  int ReadFailed = 0;
};

}  // namespace diskcat::dialogue
