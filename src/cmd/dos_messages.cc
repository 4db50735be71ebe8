/*
 * Words an errno value as DOS would, with several causes sharing one message.
 */
#include "cmd/dos_messages.h"

#include <cerrno>
#include <cstring>

namespace diskcat::cmd {

std::string MessageForErrno(int err) {
  switch (err) {
    case ENOENT: return "File not found";
    case ENOTDIR: return "Path not found";
    case EACCES:
    case EPERM:
    case EISDIR:
    case EBUSY:
    case ELOOP:  // a symbolic link where a file is written
      return "Access denied";
    case EROFS: return "Write protect error";
    // A quota or file size limit reads as a full disk, since the write ran out of room either way.
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return "Insufficient disk space";
    case EMFILE:
    case ENFILE:
      return "Too many files open";
    case EIO: return "Write fault error";
    case ENOMEDIUM:
    case ENXIO:
      return "Not ready";
    // Anything without a DOS wording gets the system's own text.
    default: break;
  }
  return std::strerror(err);
}

}  // namespace diskcat::cmd
