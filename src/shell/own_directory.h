#pragma once
// Where the running executable lives, so the interpreter installed beside it can be found.

#include <string>

namespace diskcat::shell {

// The directory of the running executable with symbolic links resolved, without a trailing
// slash; empty when the system cannot tell.
std::string OwnDirectory();

}  // namespace diskcat::shell
