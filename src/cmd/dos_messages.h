#pragma once
// The DOS wording for why a file operation failed.

#include <string>

namespace diskcat::cmd {

std::string MessageForErrno(int err);

}  // namespace diskcat::cmd
