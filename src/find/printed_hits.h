#pragma once
// Hits written as they are found, in the chosen format.

#include "find/find_options.h"
#include "find/hit_sink.h"

namespace diskcat::find {

class PrintedHits : public HitSink {
 public:
  PrintedHits(HitFormat format, Output& output);
  void StartDiskette(std::string_view) override {}
  void Take(const Hit& hit) override;
  bool Finish() override;

 private:
  HitFormat format_;
  Output& output_;
  bool found_ = false;
};

}  // namespace diskcat::find
