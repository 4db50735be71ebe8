/*
 * Feeds XML text to ParseDat through a pipe and checks what comes out in two ways: the events,
 * recorded as lines in the order they arrive, and the returned string, which is empty for a
 * document that was taken and otherwise holds the reason for refusing it. Parsed joins the two,
 * filling the recorder and handing back the string.
 */
#include "identify/dat_xml.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace diskcat::identify {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Every event as one line of text.
class Recorded : public DatEvents {
 public:
  void Header(std::string_view name) override { lines.push_back("header " + std::string(name)); }
  void Game(std::string_view name) override { lines.push_back("game " + std::string(name)); }
  void RomOf(const Rom& rom) override {
    lines.push_back("rom " + std::string(rom.name) + " " + std::string(rom.size) + " " + std::string(rom.crc) + " " +
                    std::string(rom.sha1) + " " + std::string(rom.status));
  }
  std::vector<std::string> lines;
};

// The whole document is written before anything reads the pipe, so it must fit in the pipe's
// buffer; a longer one would block in write. Closing the write end before parsing gives the parser
// its end of file.
std::string Parsed(const std::string& xml, Recorded& events) {
  int ends[2];
  EXPECT_EQ(0, ::pipe(ends));
  EXPECT_EQ(static_cast<ssize_t>(xml.size()), ::write(ends[1], xml.data(), xml.size()));
  ::close(ends[1]);
  const std::string refusal = ParseDat(ends[0], events);
  ::close(ends[0]);
  return refusal;
}

TEST(ParseDatTest, GamesMachinesAndTheirRomsComeInOrderWithXmlsOwnEntities) {
  Recorded events;
  const std::string refusal = Parsed(
      "<?xml version=\"1.0\"?><datafile><header><name>A &amp; B</name></header>"
      "<game name=\"One &lt;1&gt;\"><rom name=\"x.bin\" size=\"3\" crc=\"ABCD1234\" sha1=\"ff\" status=\"baddump\"/></game>"
      "<machine name=\"Two\"><rom name=\"y\" size=\"0\"/><disk name=\"ignored\"/></machine>"
      "<rom name=\"outside a game\"/></datafile>",
      events);
  EXPECT_EQ("", refusal);
  // A machine comes out as a game; the disk and the rom outside a game leave no line. The second
  // rom's line ends in three spaces, its crc, sha1 and status being empty.
  EXPECT_THAT(events.lines, ElementsAre("header A & B", "game One <1>", "rom x.bin 3 ABCD1234 ff baddump", "game Two",
                                        "rom y 0   "));
}

TEST(ParseDatTest, HostileDocumentsAreRefusedWithTheirLine) {
  const struct {
    const char* xml;
    const char* refusal;
  } cases[] = {
      {"<datafile>\n<!-- -->\n<game name=\"a\">", "line 3:"},
      {"<!DOCTYPE datafile [\n<!ENTITY e \"x\">]><datafile/>", "line 2: declares the entity \"e\""},
      {"<!DOCTYPE d [<!ENTITY % p \"x\">]><datafile/>", "declares the entity \"p\""},
      {"<x:datafile xmlns:x=\"urn:x\"/>", "not a Logiqx datafile"},
      {"", "empty: no datafile"},
  };
  for (const auto& test : cases) {
    Recorded events;
    EXPECT_THAT(Parsed(test.xml, events), HasSubstr(test.refusal)) << test.xml;
  }
}

}  // namespace
}  // namespace diskcat::identify
