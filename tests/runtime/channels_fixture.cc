#include "channels_fixture.h"

namespace diskcat::testing {

std::vector<std::string> ChannelsTest::LinesOf(std::string_view bytes) {
  WriteFile("lines.txt", bytes);
  return ReadAllLines(1, "lines.txt");
}

std::vector<std::string> ChannelsTest::ReadAllLines(int channel, const std::string& name) {
  std::vector<std::string> lines;
  channels.OpenForInput(channel, name);
  // More lines than bytes would mean the reader does not advance.
  for (std::size_t guard = 0; !channels.AtEnd(channel) && guard < (1u << 20); ++guard) {
    std::string line;
    channels.ReadLine(channel, line);
    lines.push_back(line);
  }
  channels.CloseChannel(channel);
  return lines;
}

}  // namespace diskcat::testing
