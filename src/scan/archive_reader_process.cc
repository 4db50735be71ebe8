#include "scan/archive_reader_process.h"

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <charconv>
#include <string>

#include "posix/write_all.h"
#include "scan/archive_protocol.h"

namespace diskcat::scan {
namespace {

bool Send(RecordKind kind, std::string_view name, std::string_view payload) {
  return posix::WriteAll(1, EncodeRecordHead(kind, name, payload.size())).ok() && posix::WriteAll(1, payload).ok();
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

// What the archive has expanded to so far: the stream its formats read (a tar inside its
// compression) or the members' data they decompress themselves (zip), whichever is more.
class Expansion {
 public:
  explicit Expansion(std::uint64_t budget) : budget_(budget) {}
  void AddData(std::uint64_t bytes) { data_ += bytes; }
  bool Exceeded(archive* reader) const {
    const auto stream = static_cast<std::uint64_t>(std::max<la_int64_t>(0, archive_filter_bytes(reader, 0)));
    return std::max(stream, data_) > budget_;
  }
  std::string Why() const { return "it expands to more than " + std::to_string(budget_ >> 20) + " MiB"; }

 private:
  std::uint64_t budget_;
  std::uint64_t data_ = 0;
};

// kMemberFault: the member is no image (too large); kMemberDamaged: its bytes cannot be read.
enum class Read { kRead, kMemberFault, kMemberDamaged, kArchiveFault, kOverBudget };

// The member's data into `bytes`, as long as it stays within the size of an image; a member that
// grows beyond is read on to its end all the same, within the budget, rather than skipped by the
// library unwatched.
Read ReadData(archive* reader, archive_entry* entry, Expansion& expansion, std::string& bytes, std::string& why) {
  char block[64 * 1024];
  bool too_large = archive_entry_size_is_set(entry) && static_cast<std::uint64_t>(archive_entry_size(entry)) > kMemberSizeCap;
  for (;;) {
    const la_ssize_t got = archive_read_data(reader, block, sizeof block);
    if (got == 0) break;
    if (got < 0) {
      why = ErrorOf(reader);
      return got == ARCHIVE_FATAL ? Read::kArchiveFault : Read::kMemberDamaged;
    }
    expansion.AddData(static_cast<std::uint64_t>(got));
    if (expansion.Exceeded(reader)) {
      why = expansion.Why();
      return Read::kOverBudget;
    }
    too_large = too_large || bytes.size() + static_cast<std::size_t>(got) > kMemberSizeCap;
    if (too_large) {
      bytes.clear();
    } else {
      bytes.append(block, static_cast<std::size_t>(got));
    }
  }
  if (too_large) why = "too large for a diskette image";
  return too_large ? Read::kMemberFault : Read::kRead;
}

// Reads the member's data and sends it; false when the archive cannot go on.
bool SendMember(archive* reader, archive_entry* entry, const std::string& name, Expansion& expansion) {
  if (archive_entry_filetype(entry) != AE_IFREG) {
    if (archive_entry_filetype(entry) == AE_IFDIR) return true;
    return Send(RecordKind::kMemberFault, name, "not a regular file");
  }
  std::string bytes, why;
  const Read read = ReadData(reader, entry, expansion, bytes, why);
  if (read == Read::kArchiveFault) Send(RecordKind::kMemberDamaged, name, why);
  if (read == Read::kArchiveFault || read == Read::kOverBudget) {
    Send(RecordKind::kArchiveFault, "", read == Read::kOverBudget ? why : ErrorOf(reader));
    return false;
  }
  if (read == Read::kMemberFault) return Send(RecordKind::kMemberFault, name, why);
  if (read == Read::kMemberDamaged) return Send(RecordKind::kMemberDamaged, name, why);
  return Send(RecordKind::kMember, name, bytes);
}

// Sends every member, then the record that ends the archive.
void SendMembers(archive* reader, Expansion& expansion) {
  for (bool first = true;; first = false) {
    archive_entry* entry = nullptr;
    const int status = archive_read_next_header(reader, &entry);
    if (status == ARCHIVE_EOF) {
      Send(RecordKind::kEnd, "", "");
      return;
    }
    if (status == ARCHIVE_FATAL || status == ARCHIVE_RETRY) {
      // A file that no format took is no archive: the caller reads it as an image instead.
      const bool unknown = first && archive_format(reader) == 0;
      Send(unknown ? RecordKind::kNotAnArchive : RecordKind::kArchiveFault, "", ErrorOf(reader));
      return;
    }
    if (expansion.Exceeded(reader)) {
      Send(RecordKind::kArchiveFault, "", expansion.Why());
      return;
    }
    const char* path = archive_entry_pathname(entry);
    if (!SendMember(reader, entry, path != nullptr ? path : "", expansion)) return;
  }
}

int RunArchiveReader(std::span<char* const> arguments) {
  std::uint64_t budget = 0;
  const std::string_view text = arguments.size() == 1 ? arguments[0] : "";
  if (std::from_chars(text.data(), text.data() + text.size(), budget).ec != std::errc{}) return 2;
  Expansion expansion(budget);
  archive* reader = archive_read_new();
  if (reader == nullptr) return Send(RecordKind::kArchiveFault, "", "out of memory") ? 0 : 1;
  SupportFormats(reader);
  if (archive_read_open_fd(reader, 0, 64 * 1024) != ARCHIVE_OK) {
    Send(RecordKind::kNotAnArchive, "", ErrorOf(reader));
  } else {
    SendMembers(reader, expansion);
  }
  archive_read_free(reader);
  return 0;
}

}  // namespace

const posix::SandboxRole kArchiveReaderRole("libarchive", RunArchiveReader);

}  // namespace diskcat::scan
