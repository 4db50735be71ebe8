#pragma once
// Channels over real files in a temporary directory.

#include <string>
#include <string_view>
#include <vector>

#include "error_of.h"
#include "runtime/channels.h"
#include "support/temp_directory.h"

namespace diskcat::testing {

class ChannelsTest : public InTemporaryDirectory {
 protected:
  // Writes `bytes` to a file and reads it through a channel until AtEnd holds.
  std::vector<std::string> LinesOf(std::string_view bytes);
  // Every line of the file `name` read on channel `channel`, until AtEnd holds.
  std::vector<std::string> ReadAllLines(int channel, const std::string& name);

  runtime::Channels channels;
};

}  // namespace diskcat::testing
