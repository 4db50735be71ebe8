#pragma once
// The name an unlabelled image is catalogued under: its file's name without the extension, in
// capitals, in code page 437, every character a volume label may not hold as '_', at most 11.

#include <string>
#include <string_view>

namespace diskcat::scan {

// `file_name` is a Linux file or member name (UTF-8 as a rule, maybe with a folder part).
std::string NameAfterFile(std::string_view file_name);

}  // namespace diskcat::scan
