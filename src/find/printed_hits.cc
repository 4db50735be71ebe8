#include "find/printed_hits.h"

#include "find/hit_format.h"

namespace diskcat::find {

PrintedHits::PrintedHits(HitFormat format, Output& output, bool with_contents)
    : format_(format), output_(output), with_contents_(with_contents) {
  output_.text() += HitHeader(format_, "", with_contents);
}

void PrintedHits::Take(const Hit& hit) {
  found_ = true;
  if (hit.with_contents == with_contents_) {
    AppendHit(format_, hit, output_.text());
  } else {
    // A catalogue's hit among an index's: its columns of contents are there, empty.
    Hit with_columns = hit;
    with_columns.with_contents = with_contents_;
    AppendHit(format_, with_columns, output_.text());
  }
  output_.MaybeFlush();
}

bool PrintedHits::Finish() {
  output_.Flush();
  return found_;
}

}  // namespace diskcat::find
