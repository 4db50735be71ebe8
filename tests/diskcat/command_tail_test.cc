// The program's argument as the cataloguer sees it.

#include "diskcat/command_tail.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace diskcat {
namespace {

struct TailCase {
  const char* name;
  std::string raw;
  std::string tail;
};

// Blanks are dropped only at the front, and the text ends at the first carriage return or NUL, so
// "  \r abc" yields nothing even though a name follows. What remains is limited to 126 characters.
TEST(CommandTailTest, LeadingBlanksGoLettersAreCapitalisedTheRestIsKept) {
  // The NUL case gives its length, 7, so that the bytes after the NUL reach the function; a plain
  // literal would stop at "abc" and prove nothing about the cut.
  const TailCase cases[] = {
      {"nothing given", "", ""},
      {"blanks only", "   ", ""},
      {"a name", "master.cat", "MASTER.CAT"},
      {"leading blanks removed", "   master.cat", "MASTER.CAT"},
      {"only code 32 counts as a blank", "\tmaster", "\tMASTER"},
      {"inner and trailing blanks kept", "my  cat  ", "MY  CAT  "},
      {"cut at a carriage return", "abc\rdef", "ABC"},
      {"cut at a NUL", std::string("abc\0def", 7), "ABC"},
      {"a carriage return before the name", "  \r abc", ""},
      {"codes of 128 and more kept as they are", "\x82t\xe9z", "\x82T\xe9Z"},
      {"only a to z change", "@[`{~/_-09", "@[`{~/_-09"},
      {"a path", "/home/ann/cats/master.cat", "/HOME/ANN/CATS/MASTER.CAT"},
      {"126 characters kept", std::string(126, 'a'), std::string(126, 'A')},
      {"longer texts cut at 126", std::string(200, 'b'), std::string(126, 'B')},
  };
  for (const TailCase& c : cases) EXPECT_EQ(cataloguer::MakeCommandTail(c.raw), c.tail) << c.name;
}

}  // namespace
}  // namespace diskcat
