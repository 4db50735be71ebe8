#pragma once
// Where a command's keys come from, chosen once per command:
// - on the cataloguer's console (DISKCAT_KEY_REQUEST_FD names a valid descriptor), each key is
//   asked for by writing one byte 'k' to that descriptor and then read from standard input, so
//   that keys nobody asked for stay in the cataloguer's keyboard buffer;
// - on a terminal of its own, the terminal is put into non-canonical, no-echo mode while the keys
//   are read (given back afterwards, also on an ending signal), and the bytes a
//   terminal sends are decoded into key codes (UTF-8 into code page 437, escape sequences into
//   code 0);
// - from a file or a pipe, every byte is a key.

#include <memory>
#include <optional>

#include "cmd/dos_line_input.h"

namespace diskcat::cmd {

// The descriptor named by DISKCAT_KEY_REQUEST_FD, when this process has it open: the interpreter
// runs on the cataloguer's console and asks for keys (and tells what it labels) there.
std::optional<int> CataloguerRequestFd();

// The keys of the command whose standard input is `in_fd`.
std::unique_ptr<KeySource> KeysFor(int in_fd);

}  // namespace diskcat::cmd
