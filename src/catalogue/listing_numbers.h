#pragma once
// The pieces of a listing's summary lines ("    N file(s)    BYTES bytes", "   FREE bytes free"),
// read off the front of a line: one parser for every reader of catalogues.

#include <cstdint>
#include <string_view>

namespace diskcat::catalogue {

// Digits with a comma every three, as the listing writes counts and sizes. Takes them off the
// front of `text` and stores them in `value` (when not null); false when there is no such number.
bool TakeGroupedNumber(std::string_view& text, std::uint64_t* value);
// Takes `word` off the front of `text`; false when `text` does not start with it.
bool TakeWord(std::string_view& text, std::string_view word);
// Takes the blanks off the front of `text`.
void SkipBlanks(std::string_view& text);

}  // namespace diskcat::catalogue
