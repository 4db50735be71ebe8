/*
 * Reads a DAT file by letting a sandboxed process parse it and rebuilding the result from the
 * records that process sends back. ReadDat checks and opens the file, starts the role with the
 * file as its input and a pipe as its output, and feeds what arrives to DatBuilder. Inside the
 * role, RunDatReader parses descriptor 0 while RecordWriter sends each event as a record to
 * descriptor 1. The DAT is accepted only when the end record came and the process also succeeded;
 * otherwise DatRefused is thrown with the path in front.
 */
#include "identify/dat_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <csignal>
#include <cstring>

#include "identify/dat_protocol.h"
#include "identify/dat_xml.h"
#include "posix/error.h"
#include "posix/path_parts.h"
#include "posix/retry.h"
#include "posix/sandbox.h"
#include "posix/unique_fd.h"
#include "posix/write_all.h"

namespace diskcat::identify {
namespace {

// The role's side: every event as a record, sent in blocks.
class RecordWriter : public DatEvents {
 public:
  void Header(std::string_view name) override { Put(DatRecord::kHeader, name); }
  void Game(std::string_view name) override { Put(DatRecord::kGame, name); }
  void RomOf(const Rom& rom) override {
    std::string fields;
    // DatBuilder::Rom picks the fields by position, so the order here must match it. The parser
    // limits only the name's length; cutting each field bounds the whole record.
    for (std::string_view field : {rom.name, rom.size, rom.crc, rom.md5, rom.sha1, rom.sha256, rom.status}) {
      fields.append(field.substr(0, kLongestName)).push_back('\0');
    }
    Put(DatRecord::kRom, fields);
  }
  // An empty refusal means the DAT was read whole. The flush is needed because Put sends only once
  // 64 KiB have gathered, and a small DAT may never reach that.
  bool Finish(const std::string& refusal) {
    Put(refusal.empty() ? DatRecord::kEnd : DatRecord::kRefused, refusal.substr(0, kLongestName));
    return Flush();
  }

 private:
  void Put(DatRecord kind, std::string_view payload) {
    pending_ += EncodeDatRecord(kind, payload);
    if (pending_.size() >= (1 << 16)) Flush();
  }
  bool Flush() {
    const bool sent = posix::WriteAll(1, pending_).ok();
    pending_.clear();
    return sent;
  }
  std::string pending_;
};

int RunDatReader(std::span<char* const>) {
  std::signal(SIGPIPE, SIG_DFL);  // a reader that went away ends the role
  RecordWriter writer;
  const std::string refusal = ParseDat(0, writer);
  return writer.Finish(refusal) ? 0 : 1;
}

// Longer than libxml2 takes on the largest DAT accepted.
constexpr auto kParseTime = std::chrono::seconds(120);
// Below the wall time, so a parser that spins runs into this limit first; one that is blocked uses
// no processor time and is left to the wall time.
constexpr unsigned kParseCpuSeconds = 100;

[[noreturn]] void Refuse(const std::string& path, const std::string& why) { throw DatRefused(path + ": " + why); }
// A failed call, worded as every refusal of the DAT file: "PATH: REASON".
[[noreturn]] void Refuse(const posix::Error& error) { throw DatRefused(error.Message()); }

// Lower-cases the digits and fills up with zeros on the left: "1A2B3C" for 8 digits gives
// "001a2b3c". Empty, overlong or non-hex text gives "", which stands for a hash not given.
std::string HexOf(std::string_view text, std::size_t digits) {
  if (text.empty() || text.size() > digits) return "";
  std::string hex(digits - text.size(), '0');
  for (const char c : text) {
    if (!std::isxdigit(static_cast<unsigned char>(c))) return "";
    hex.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
  }
  return hex;
}

// A hash of the wrong length is no hash: only CRC32's leading zeros may be left out.
std::string FullHexOf(std::string_view text, std::size_t digits) {
  return text.size() == digits ? HexOf(text, digits) : "";
}

// The whole text must be a decimal number that fits 64 bits; "12 KB", "-1" and "" all count as no
// size given.
std::optional<std::uint64_t> SizeOf(std::string_view text) {
  std::uint64_t size = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), size);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return size;
}

// Puts the role's records together into the DAT, checking each as it comes.
class DatBuilder {
 public:
  explicit DatBuilder(DatFile& dat) : dat_(dat) {}

  // Takes what the role sent so far; returns false once its last record came.
  bool Take(std::string& bytes) {
    // A read may end in the middle of a record, so an incomplete one stays in `bytes` for the next
    // call. With 200 of a game name's 300 bytes there, nothing is taken until the rest has come.
    std::size_t at = 0;
    while (!ended_ && bytes.size() - at >= 5) {
      std::uint32_t length = 0;
      for (int i = 0; i < 4; ++i) length |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 1 + i])) << (8 * i);
      // Checked before waiting for the payload, or a false length could make the buffer grow
      // towards 4 GiB.
      if (length > kLongestPayload) Malformed();
      if (bytes.size() - at - 5 < length) break;
      Record(static_cast<DatRecord>(bytes[at]), std::string_view(bytes).substr(at + 5, length));
      at += 5 + length;
    }
    bytes.erase(0, at);
    return !ended_;
  }

  bool ended() const { return ended_; }
  const std::string& refusal() const { return refusal_; }

 private:
  [[noreturn]] void Malformed() { throw DatRefused("the DAT reader's answer is malformed"); }

  void Record(DatRecord kind, std::string_view payload) {
    switch (kind) {
      case DatRecord::kHeader: dat_.name = payload; return;
      case DatRecord::kGame: dat_.games.push_back({std::string(payload), {}}); return;
      case DatRecord::kRom: return Rom(payload);
      // ReadDat takes an empty refusal() as none, so a refusal without a reason gets a word of its
      // own.
      case DatRecord::kRefused: refusal_ = payload.empty() ? "refused" : std::string(payload); ended_ = true; return;
      case DatRecord::kEnd: ended_ = true; return;
    }
    // The kind is a raw byte from the pipe and may match no enumerator; such a record ends up
    // here.
    Malformed();
  }

  void Rom(std::string_view payload) {
    const std::vector<std::string_view> fields = RomFields(payload);
    // A rom needs a game to go into, as back() on an empty vector is undefined. The role's limit
    // on roms is applied again to what it actually sent.
    if (fields.size() != kRomFields || dat_.games.empty() || ++roms_ > kMostRoms) Malformed();
    DatRom rom;
    rom.name = fields[0];
    rom.size = SizeOf(fields[1]);
    rom.crc32 = HexOf(fields[2], 8);
    rom.md5 = FullHexOf(fields[3], 32);
    rom.sha1 = FullHexOf(fields[4], 40);
    rom.sha256 = FullHexOf(fields[5], 64);
    rom.bad_dump = fields[6] == "baddump";
    dat_.games.back().roms.push_back(std::move(rom));
  }

  DatFile& dat_;
  std::uint64_t roms_ = 0;
  bool ended_ = false;
  std::string refusal_;
};

// The checks use the open descriptor rather than the path, so they apply to the very file the role
// will read, even if the path is replaced meanwhile.
posix::UniqueFd OpenDat(const std::string& path) {
  // Non-blocking, so that a FIFO is refused below rather than waited on.
  posix::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  if (!fd) Refuse(posix::ErrorOf(errno, path));
  struct stat info;
  if (::fstat(fd.get(), &info) != 0) Refuse(posix::ErrorOf(errno, path));
  if (S_ISDIR(info.st_mode)) Refuse(path, "is a directory");
  if (!S_ISREG(info.st_mode)) Refuse(path, "not a regular file");
  if (static_cast<std::uint64_t>(info.st_size) > kLargestDatBytes) {
    Refuse(path, "larger than " + std::to_string(kLargestDatBytes >> 20) + " MiB: refused as no DAT file");
  }
  return fd;
}

}  // namespace

const posix::SandboxRole kDatReaderRole("dat-reader", RunDatReader);

DatFile ReadDat(const std::string& path, const std::function<void()>& reader_started) {
  const posix::UniqueFd dat_fd = OpenDat(path);
  int reply[2];
  if (::pipe2(reply, O_CLOEXEC) != 0) Refuse(posix::ErrorOf(errno, path));
  posix::UniqueFd reply_read(reply[0]), reply_write(reply[1]);
  posix::SandboxRequest request;
  request.role = &kDatReaderRole;
  request.input = dat_fd.get();
  request.output = reply_write.get();
  request.limits.cpu_seconds = kParseCpuSeconds;
  request.limits.wall_time = kParseTime;
  posix::SandboxProcess reader(request);
  if (reader.start_error() != 0) Refuse(path, "cannot start the DAT reader: " + posix::ErrorOf(reader.start_error()).Reason());
  reply_write.reset();  // the role holds the only writing end: its end is the pipe's end
  if (reader_started) reader_started();

  DatFile dat;
  dat.path = path;
  DatBuilder builder(dat);
  const auto deadline = std::chrono::steady_clock::now() + kParseTime;
  std::string bytes;
  std::vector<char> block(1 << 16);
  // The loop ends on the last record, the pipe's end, a read error or the deadline alike; which
  // one it was is judged below.
  while (reader.AwaitReadable(reply_read.get(), deadline) == posix::SandboxProcess::Wait::kReady) {
    const ssize_t got = posix::RetryInterrupted([&] { return ::read(reply_read.get(), block.data(), block.size()); });
    if (got <= 0) break;
    bytes.append(block.data(), static_cast<std::size_t>(got));
    try {
      if (!builder.Take(bytes)) break;
    } catch (const DatRefused& failure) {
      // DatBuilder does not know the path, so its message is thrown again with it.
      Refuse(path, failure.what());
    }
  }
  // The outcome is needed even after an end record: a role that then failed has its DAT refused
  // too.
  const posix::SandboxOutcome outcome = reader.Finish(deadline);
  // The role's own reason comes first, being more exact than the general messages below.
  if (!builder.refusal().empty()) Refuse(path, builder.refusal());
  if (!builder.ended() || outcome != posix::SandboxOutcome::kSucceeded) {
    Refuse(path, outcome == posix::SandboxOutcome::kTimedOut
                     ? "the XML parser took too long on it: refused"
                     : "the XML parser failed on it (it crashed or ran out of memory): refused");
  }
  if (dat.name.empty()) dat.name = std::string(posix::BaseNameOf(path));
  return dat;
}

}  // namespace diskcat::identify
