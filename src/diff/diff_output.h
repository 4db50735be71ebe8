#pragma once
// diskcat-diff's three ways of telling a difference:
//   text: "+ [NAME]" added, "- [NAME]" gone, "~ [NAME]" changed with its files indented as
//         "  - PATH", "  + PATH", "  ~ PATH (what changed)", then one summary line;
//   csv:  a header, then a record a diskette added or gone and a file gone, come or changed;
//   json: one object with the added, gone and changed diskettes.

#include <string>

#include "diff/collection_diff.h"

namespace diskcat::diff {

enum class DiffFormat { kText, kCsv, kJson };

std::string DiffText(const CollectionDiff& diff);
std::string DiffCsv(const CollectionDiff& diff);
std::string DiffJson(const CollectionDiff& diff);

}  // namespace diskcat::diff
