#pragma once
// Hits written as they are found, in the chosen format.

#include "find/find_options.h"
#include "find/hit_sink.h"

namespace diskcat::find {

class PrintedHits : public HitSink {
 public:
  // `with_contents`: the CSV header names the columns of an index's contents.
  PrintedHits(HitFormat format, Output& output, bool with_contents = false);
  void StartDiskette(std::string_view) override {}
  void Take(const Hit& hit) override;
  bool Finish() override;

 private:
  HitFormat format_;
  Output& output_;
  bool with_contents_;
  bool found_ = false;
};

}  // namespace diskcat::find
