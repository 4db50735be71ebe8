#pragma once
// A console over the in-memory display, keyboard and clock, with readers that return strings.

#include <gtest/gtest.h>

#include <string>

#include "fakes/fake_platform.h"
#include "runtime/console.h"

namespace diskcat::testing {

class ConsoleTest : public ::testing::Test {
 protected:
  void SetUp() override { console.SelectTextScreen(); }

  // The row's text without trailing blanks.
  std::string Row(int row) const { return console.screen().TrimmedRow(row); }
  // "row R column C".
  std::string Cursor() const;
  // Every non-blank row as "R:text", joined by " | ": the whole screen in one string.
  std::string NonBlankRows() const;
  // The character code in a cell.
  int CodeAt(int row, int column) const { return console.screen().At(row, column).ch; }
  int AttributeAt(int row, int column) const { return console.screen().At(row, column).attr; }
  // Clears the screen and prints "line 1" to "line N" on rows 1 to N; the cursor ends on row N + 1.
  void FillRowsUpTo(int last_row);

  fakes::FakeClock clock;
  fakes::FakeDisplay display{clock};
  fakes::FakeKeyboard keyboard{clock};
  runtime::Console console{display, keyboard, clock};
};

}  // namespace diskcat::testing
