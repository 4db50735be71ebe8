#pragma once
// Reads a DAT file: libxml2 parses it in the sandbox (posix/sandbox.h), as the role
// kDatReaderRole, so that a parser that crashes, loops or swells on a hostile DAT takes only
// itself down. The role reads the DAT on its standard input and sends back what it found
// (dat_protocol.h), which is checked again here: the role's output is no more trusted than the DAT.

#include <functional>
#include <stdexcept>
#include <string>

#include "identify/dat_file.h"
#include "posix/sandbox_role.h"

namespace diskcat::identify {

// "why" a DAT file is refused.
class DatRefused : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The largest DAT read: far beyond the largest sets collectors hold.
inline constexpr std::uint64_t kLargestDatBytes = 256ull << 20;

// Reads the DAT at `path`; throws DatRefused. `reader_started`, when given, is called once the
// role runs and before its answer is read: the moment a test kills the parser at.
DatFile ReadDat(const std::string& path, const std::function<void()>& reader_started = {});

// The role; diskcat-identify calls posix::RunRoleIfRequested first in main.
extern const posix::SandboxRole kDatReaderRole;

}  // namespace diskcat::identify
