#pragma once
// The name an unlabelled image is catalogued under: its file's name without the extension, in
// capitals, in code page 437, every character a volume label may not hold as '_', at most 11.
// A longer name keeps its end, where a set's numbers stand: its last word when that has at
// most 6 characters (after a blank, '_' or '-'), else its trailing digits; the middle goes
// ("win setup disk 1" becomes "WIN SETUP 1"). A name with neither keeps its first 11.

#include <string>
#include <string_view>

namespace diskcat::scan {

// `file_name` is a Linux file or member name (UTF-8 as a rule, maybe with a folder part).
std::string NameAfterFile(std::string_view file_name);

}  // namespace diskcat::scan
