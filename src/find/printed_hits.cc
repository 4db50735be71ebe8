#include "find/printed_hits.h"

#include "find/hit_format.h"

namespace diskcat::find {

PrintedHits::PrintedHits(HitFormat format, Output& output, bool with_contents) : format_(format), output_(output) {
  output_.text() += HitHeader(format_, "", with_contents);
}

void PrintedHits::Take(const Hit& hit) {
  found_ = true;
  AppendHit(format_, hit, output_.text());
  output_.MaybeFlush();
}

bool PrintedHits::Finish() {
  output_.Flush();
  return found_;
}

}  // namespace diskcat::find
