#pragma once
// A Linux file name (a catalogue's, as given on the command line) as it is shown: its UTF-8 kept,
// every control character as its code page 437 glyph, as names on diskettes are shown, and
// each byte that is not UTF-8 (and each C1 control) as U+FFFD. The result is valid UTF-8 that
// can never steer a terminal, and showing it again changes nothing.

#include <string>
#include <string_view>

namespace diskcat::text {

void AppendShownFileName(std::string_view name, std::string& out);
std::string ShownFileName(std::string_view name);

}  // namespace diskcat::text
