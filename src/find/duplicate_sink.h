#pragma once
// Where --duplicates gathers its entries: in memory for catalogues small enough that all of their
// entries fit, else through temporary files in bounded memory. Both give the same groups.

#include <memory>

#include "find/find_options.h"
#include "find/hit_sink.h"

namespace diskcat::find {

std::unique_ptr<HitSink> MakeDuplicateSink(const FindOptions& options, Output& output);

}  // namespace diskcat::find
