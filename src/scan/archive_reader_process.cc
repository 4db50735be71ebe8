#include "scan/archive_reader_process.h"

#include <archive.h>
#include <archive_entry.h>
#include <sys/prctl.h>
#include <sys/resource.h>

#include <csignal>
#include <string>
#include <system_error>
#include <vector>

#include "posix/signals.h"
#include "posix/write_all.h"
#include "scan/archive_protocol.h"

namespace diskcat::scan {
namespace {

// Memory enough for any decoder's dictionary, not for a decompression bomb.
constexpr rlim_t kAddressSpaceCap = 2ull << 30;

bool Send(RecordKind kind, std::string_view name, std::string_view payload) {
  return posix::WriteAll(1, EncodeRecordHead(kind, name, payload.size())) == 0 && posix::WriteAll(1, payload) == 0;
}

// The library's reason, or nothing when it gave none: the scan words the failure itself.
std::string ErrorOf(archive* reader) {
  const char* text = archive_error_string(reader);
  return text != nullptr ? text : "";
}

void SupportFormats(archive* reader) {
  archive_read_support_format_zip(reader);
  archive_read_support_format_7zip(reader);
  archive_read_support_format_tar(reader);
  archive_read_support_format_lha(reader);
  archive_read_support_format_cab(reader);
  archive_read_support_format_rar(reader);
  archive_read_support_format_rar5(reader);
  // Only the compressions built into the library: none that starts another program.
  archive_read_support_filter_gzip(reader);
  archive_read_support_filter_bzip2(reader);
  archive_read_support_filter_compress(reader);
  archive_read_support_filter_xz(reader);
  archive_read_support_filter_lzma(reader);
  archive_read_support_filter_lzip(reader);
  archive_read_support_filter_zstd(reader);
  archive_read_support_filter_lz4(reader);
}

// Reads the member's data; false when the archive cannot go on.
bool SendMember(archive* reader, archive_entry* entry, const std::string& name) {
  if (archive_entry_filetype(entry) != AE_IFREG) {
    if (archive_entry_filetype(entry) == AE_IFDIR) return true;
    return Send(RecordKind::kMemberFault, name, "not a regular file");
  }
  if (archive_entry_size_is_set(entry) && static_cast<std::uint64_t>(archive_entry_size(entry)) > kMemberSizeCap) {
    return Send(RecordKind::kMemberFault, name, "too large for a diskette image");
  }
  std::string bytes;
  char block[64 * 1024];
  for (;;) {
    const la_ssize_t got = archive_read_data(reader, block, sizeof block);
    if (got == 0) break;
    if (got < 0) {
      const std::string why = ErrorOf(reader);
      if (got == ARCHIVE_FATAL) {
        Send(RecordKind::kMemberDamaged, name, why);
        return false;
      }
      return Send(RecordKind::kMemberDamaged, name, why);
    }
    if (bytes.size() + static_cast<std::size_t>(got) > kMemberSizeCap) {
      return Send(RecordKind::kMemberFault, name, "too large for a diskette image");
    }
    bytes.append(block, static_cast<std::size_t>(got));
  }
  return Send(RecordKind::kMember, name, bytes);
}

}  // namespace

int RunArchiveReader() {
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)  // sanitizers reserve terabytes of address space
  const rlimit cap{kAddressSpaceCap, kAddressSpaceCap};
  ::setrlimit(RLIMIT_AS, &cap);
#endif
  try {
    posix::DefaultSignal(SIGPIPE);  // a scan that went away ends the reader
  } catch (const std::system_error& failure) {
    return Send(RecordKind::kArchiveFault, "", failure.what()) ? 0 : 1;
  }
  archive* reader = archive_read_new();
  if (reader == nullptr) return Send(RecordKind::kArchiveFault, "", "out of memory") ? 0 : 1;
  SupportFormats(reader);
  if (archive_read_open_fd(reader, 0, 64 * 1024) != ARCHIVE_OK) {
    Send(RecordKind::kNotAnArchive, "", ErrorOf(reader));
    archive_read_free(reader);
    return 0;
  }
  bool first = true;
  for (;;) {
    archive_entry* entry = nullptr;
    const int status = archive_read_next_header(reader, &entry);
    if (status == ARCHIVE_EOF) {
      Send(RecordKind::kEnd, "", "");
      break;
    }
    if (status == ARCHIVE_FATAL || status == ARCHIVE_RETRY) {
      // A file that no format took is no archive: the caller reads it as an image instead.
      const bool unknown = first && archive_format(reader) == 0;
      Send(unknown ? RecordKind::kNotAnArchive : RecordKind::kArchiveFault, "", ErrorOf(reader));
      break;
    }
    first = false;
    const char* path = archive_entry_pathname(entry);
    const std::string name = path != nullptr ? path : "";
    if (!SendMember(reader, entry, name)) {
      Send(RecordKind::kArchiveFault, "", ErrorOf(reader));
      break;
    }
  }
  archive_read_free(reader);
  return 0;
}

}  // namespace diskcat::scan
