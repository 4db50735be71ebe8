/*
 * Writes a command's output, turning code page 437 into glyphs for a terminal, and remembers in
 * one process-wide record the first write that failed.
 */
#include "cmd/command_io.h"

#include <unistd.h>

#include <cstdlib>

#include "text/code_page_437.h"

namespace diskcat::cmd {
namespace {

// The interpreter runs one command per process, so one record for the process is enough.
std::optional<LostWrite> first_lost_write;

// Only whether the variable exists counts: set to nothing, it still turns the glyphs off.
bool ShowsGlyphs(int fd) { return std::getenv("DISKCAT_CONSOLE") == nullptr && ::isatty(fd) == 1; }

}  // namespace

void Emit(int fd, std::string_view bytes) {
  const int err = posix::WriteAll(fd, bytes).code();
  // Later failures leave the record alone, so it keeps the first cause.
  if (err != 0 && !first_lost_write) first_lost_write = LostWrite{fd, err};
}

std::string ForDisplay(int fd, std::string_view text) {
  if (!ShowsGlyphs(fd)) return std::string(text);
  std::string shown;
  for (char c : text) {
    if (c == '\r' || c == '\n') shown += c;
    else shown += text::Cp437Glyph(static_cast<std::uint8_t>(c));
  }
  return shown;
}

void SayLine(int fd, std::string_view line) { Emit(fd, ForDisplay(fd, line) + "\r\n"); }

std::optional<LostWrite> FirstLostWrite() { return first_lost_write; }

}  // namespace diskcat::cmd
