#pragma once
// Reading a real child's terminal output in tests, without timing assumptions: every loop waits
// for the child's next event and ends when the child has finished.

#include <sys/types.h>

#include <string>
#include <string_view>

#include "console/platform.h"

namespace diskcat::testing {

// Everything the child writes until it has finished; each key it asks for is the next of `keys`
// (it must not ask for more).
std::string ReadUntilFinished(console::ChildProcess& child, std::string_view keys = {});

// Output until it contains `needle` (or the child finished first).
std::string ReadUntilContains(console::ChildProcess& child, std::string_view needle);

// The number after "name=" in the output, or -1.
pid_t NumberAfter(std::string_view output, std::string_view name);

// True when no process, zombie included, has this id any more.
bool ProcessGone(pid_t pid);

}  // namespace diskcat::testing
