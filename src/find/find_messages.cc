/*
 * Words failures as lines for the error stream.
 */
#include "find/find_messages.h"

#include <cerrno>
#include <csignal>
#include <string>

#include "posix/signals.h"
#include "text/shown_file_name.h"

namespace diskcat::find {

void SayFailure(std::FILE* errors, const posix::Error& error) {
  // An error without a path came from the output, so only there does EPIPE mean that the reader
  // has gone.
  if (error.code() == EPIPE && error.path().empty()) posix::EndBySignal(SIGPIPE);
  const std::string place = error.path().empty() ? "writing the output" : text::ShownFileName(error.path());
  std::fprintf(errors, "diskcat-find: %s: %s\n", place.c_str(), error.Reason().c_str());
}

void SayCatalogueError(std::FILE* errors, std::string_view shown, const catalogue::CatalogueError& error) {
  // The precision bounds the view, which need not end in NUL.
  std::fprintf(errors, "diskcat-find: %.*s:%llu: %s\n", static_cast<int>(shown.size()), shown.data(),
               static_cast<unsigned long long>(error.line()), error.what());
}

}  // namespace diskcat::find
