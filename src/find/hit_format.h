#pragma once
// How a hit is written: aligned for people, CSV (RFC 4180) or one JSON object per line.

#include <cstdint>
#include <string>
#include <string_view>

#include "find/find_options.h"
#include "find/hit.h"

namespace diskcat::find {

// The header row of a format ("" for the aligned one), with its line end. `extra` names one more
// column after the common ones ("" for none).
// `with_contents`: CSV has the columns of an index's contents after the common ones.
std::string HitHeader(HitFormat format, std::string_view extra = "", bool with_contents = false);
// One hit as one line, with its line end, appended to `out`. `extra` is the value (a number) of
// one more field named `extra_name`, when there is one.
void AppendHit(HitFormat format, const Hit& hit, std::string& out, std::string_view extra_name = "",
               std::string_view extra = "");

// 1234567 as "1,234,567".
std::string GroupedNumber(std::uint64_t value);

// The image file of a hit from an index as shown: "PATH", or "PATH (MEMBER)" for an archive's.
std::string ShownImage(const index::IndexDiskette& diskette);

// "NAME.EXT", or "NAME" without an extension; with its path in front ("LETTERS\MUM.TXT").
std::string ShownName(const Hit& hit, bool with_path);

}  // namespace diskcat::find
