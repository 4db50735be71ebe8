#pragma once
// The report: one self-contained HTML page (its style, its script and the collection's data in
// the one file, nothing fetched from anywhere) that shows each diskette with its tree, its used
// and free space and the totals, the duplicates, and a search by diskcat-find's rules.

#include <string>

#include "report/report_collection.h"

namespace diskcat::report {

std::string ReportPage(const ReportCollection& collection);

// The collection's data as the page's script reads it: JSON, safe inside a <script> element.
std::string ReportData(const ReportCollection& collection);

}  // namespace diskcat::report
