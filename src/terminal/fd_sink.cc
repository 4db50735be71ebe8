#include <cerrno>

#include <poll.h>
#include <unistd.h>

#include "terminal/byte_sink.h"
#include "posix/write_all.h"

namespace diskcat::terminal {

// A terminal that is gone has nobody left to show anything to: its error is not kept.
void FdSink::Write(std::string_view bytes) { (void)posix::WriteAll(fd_, bytes); }

}  // namespace diskcat::terminal
