/*
 * Checks the reader of the byte stream in which each 'k' is one key request and 'L', a count byte
 * and that many bytes tell a label. Feed keeps an unfinished message between pieces, and the two
 * Take calls hand over what has gathered and reset it.
 */
#include "console/console_requests.h"

#include <gtest/gtest.h>

using namespace diskcat::console;

namespace diskcat {
namespace {

// No label told is nullopt; an empty string means the label was removed.
struct RequestCase {
  const char* what;
  std::vector<std::string> pieces;  // as the pipe delivers them
  int keys;
  std::optional<std::string> label;
};

// A count of 12 is over the limit of 11, so only "L\x0C" is dropped and the two k after it still
// count. "L\x04AB" lacks two bytes and yields nothing yet.
TEST(ConsoleRequestsTest, KeyRequestsAndTheLabelToldAreToldApartInAnyPieces) {
  const RequestCase cases[] = {
      {"key requests only", {"kkk"}, 3, std::nullopt},
      {"a label between requests", {"kk" + LabelTriedMessage("MY DISK") + "k"}, 3, "MY DISK"},
      {"a label of request bytes", {LabelTriedMessage("kkk")}, 0, "kkk"},
      {"removing the label", {LabelTriedMessage("")}, 0, ""},
      {"cut into single bytes", {"L", "\x03", "A", "B", "C", "k"}, 1, "ABC"},
      {"the last of two labels", {LabelTriedMessage("ONE") + LabelTriedMessage("TWO")}, 0, "TWO"},
      {"a count too large is skipped", {std::string("L\x0C") + "kk"}, 2, std::nullopt},
      {"a label not yet complete", {"L\x04" "AB"}, 0, std::nullopt},
      {"bytes that start nothing", {"xyz\x01k"}, 1, std::nullopt},
  };
  for (const RequestCase& c : cases) {
    SCOPED_TRACE(c.what);
    ConsoleRequestReader reader;
    for (const std::string& piece : c.pieces) reader.Feed(piece);
    EXPECT_EQ(reader.TakeKeyRequests(), c.keys);
    EXPECT_EQ(reader.TakeLabelTried(), c.label);
    EXPECT_EQ(reader.TakeKeyRequests(), 0) << "taken once";
    EXPECT_EQ(reader.TakeLabelTried(), std::nullopt) << "taken once";
  }
}

TEST(ConsoleRequestsTest, ALabelLongerThanALabelMayBeIsCutToElevenBytes) {
  EXPECT_EQ(LabelTriedMessage("TWELVE BYTES"), std::string("L\x0B") + "TWELVE BYTE");
}

}  // namespace
}  // namespace diskcat
