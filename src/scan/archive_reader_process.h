#pragma once
// The archive reader: a role of diskcat-scan that runs in the sandbox, so that a decoder that fails
// on a hostile archive takes only itself down, never the scan and its run catalogue. It reads the
// archive on its standard input with libarchive, in memory, and sends each member through its
// standard output (archive_protocol.h). No path is ever made from a member's name.
//
// Its one argument is the expansion budget: the bytes, in decimal, that the archive may expand to
// in all (members passed over included) before it is refused as damaged.

#include "posix/sandbox_role.h"

namespace diskcat::scan {

extern const posix::SandboxRole kArchiveReaderRole;

}  // namespace diskcat::scan
