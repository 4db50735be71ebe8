// diskcat-find's one wording of a failure: the file it concerns, shown safely, and the reason.

#include "find/find_messages.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "text/shown_file_name.h"

namespace diskcat::find {
namespace {

// What `say` writes to an error stream, read back.
template <typename Say>
std::string Said(Say say) {
  // A real stream is needed because the functions under test write to a FILE.
  std::FILE* errors = std::tmpfile();
  say(errors);
  std::string text(256, '\0');
  // Going from writing to reading on one stream needs a reposition, which also takes the read back
  // to the first byte.
  std::rewind(errors);
  // Reads at most 256 bytes, so a longer message would be cut short here.
  text.resize(std::fread(text.data(), 1, text.size(), errors));
  std::fclose(errors);
  return text;
}

TEST(FindMessagesTest, AFailureNamesItsFileOrTheOutput) {
  // Holds the escape sequence that sets a terminal's window title, ended by the bell character.
  const std::string hostile = "cats/\x1b]0;x\a.cat";
  struct {
    const char* name;
    posix::Error error;
    std::string said;
  } const cases[] = {
      {"the output", posix::ErrorOf(ENOSPC), std::string("diskcat-find: writing the output: ") + std::strerror(ENOSPC) + "\n"},
      {"a temporary file", posix::ErrorOf(ENOENT, "a temporary file in /nope"),
       std::string("diskcat-find: a temporary file in /nope: ") + std::strerror(ENOENT) + "\n"},
      {"a name that would steer the terminal", posix::ErrorOf(EACCES, hostile),
       "diskcat-find: " + text::ShownFileName(hostile) + ": " + std::strerror(EACCES) + "\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Said([&](std::FILE* errors) { SayFailure(errors, c.error); }), c.said) << c.name;
  }
  // The expected text above is built with ShownFileName itself, so this checks separately that the
  // escape byte is gone.
  EXPECT_EQ(text::ShownFileName(hostile).find('\x1b'), std::string::npos);
}

TEST(FindMessagesTest, ACatalogueThatCouldNotBeReadNamesTheLineAndTheReason) {
  const catalogue::CatalogueError failure(7, posix::ErrorOf(EIO));
  EXPECT_EQ(failure.error().code(), EIO);
  EXPECT_EQ(Said([&](std::FILE* errors) { SayCatalogueError(errors, "BOX.CAT", failure); }),
            std::string("diskcat-find: BOX.CAT:7: ") + std::strerror(EIO) + "\n");
}

}  // namespace
}  // namespace diskcat::find
