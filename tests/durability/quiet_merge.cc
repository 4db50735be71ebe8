/*
 * Runs the program's own merge in process on two fixed file names, with both message streams going
 * to /dev/null.
 */
#include "durability/quiet_merge.h"

#include <cstdio>

#include "merge/merge_run.h"

namespace diskcat::testing {

int MergeRunIntoMaster() {
  merge::MergeOptions options;
  options.master = "MASTER.CAT";
  options.runs = {"RUN.UDT"};
  std::FILE* sink = std::fopen("/dev/null", "w");
  const int status = merge::RunMerge(options, sink, sink);
  std::fclose(sink);
  return status;
}

}  // namespace diskcat::testing
