#pragma once
// Helpers for the interpreter's tests: temporary directories, running tools and the real
// diskcat-cmd binary with a time guard, byte damage on image files, and mdir's view of an image.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace diskcat::cmd::testing {

// What the interpreter says when a structure lies beyond what the image holds.
inline constexpr const char* kSectorNotFound = "Sector not found reading drive A\r\n";

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

struct RunResult {
  int status = -1;  // exit status; -1 when killed or timed out
  bool timed_out = false;
  bool signalled = false;
  std::string out;
  std::string err;
};

struct RunOptions {
  std::map<std::string, std::string> env;  // added to (or replacing in) the test's environment
  std::string cwd;                         // empty: the test's own
  std::string input;                       // standard input
  int timeout_seconds = 20;
  std::optional<std::uint64_t> file_size_limit;  // RLIMIT_FSIZE for the child, SIGXFSZ ignored
  std::optional<std::uint64_t> address_space_limit;  // RLIMIT_AS for the child
};

// Runs argv[0] (looked up in PATH) with an argument vector; never through a shell.
RunResult Run(const std::vector<std::string>& argv, const RunOptions& options = {});
// Runs an mtools or dosfstools program with MTOOLS_SKIP_CHECK=1 and fails the test when it fails.
std::string Tool(const std::vector<std::string>& argv);
// Runs the real diskcat-cmd with `/C text` and drive A: at `drive`.
RunResult Interpreter(const std::string& text, const std::string& drive, RunOptions options = {});
// What `dir A:` and `dir A: /s` give with `drive` in drive A:: each the listing given, or, when
// its error is not empty, that one line and no listing.
void ExpectRootAndTree(const std::string& drive, const std::string& root_error, const std::string& root,
                       const std::string& tree_error, const std::string& tree);

std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& bytes);

// Byte damage on an image file.
void SetByte(const std::string& path, std::uint64_t offset, std::uint8_t value);
void SetU16(const std::string& path, std::uint64_t offset, std::uint16_t value);
void SetU32(const std::string& path, std::uint64_t offset, std::uint32_t value);
std::uint8_t GetByte(const std::string& path, std::uint64_t offset);
std::uint16_t GetU16(const std::string& path, std::uint64_t offset);
std::uint32_t GetU32(const std::string& path, std::uint64_t offset);
void Truncate(const std::string& path, std::uint64_t size);
void FillBytes(const std::string& path, std::uint64_t offset, std::uint64_t length, std::uint8_t value);

// What `mdir -i IMAGE -a ::` shows, or `mdir -i IMAGE ::` without hidden and system files.
struct MdirEntry {
  std::string name;       // short name as mdir shows it, upper-cased
  std::string extension;  // upper-cased
  std::optional<std::uint64_t> size;  // empty for a directory
  std::string long_name;
};
struct MdirListing {
  std::optional<std::string> label;  // trailing blanks removed
  std::optional<std::string> serial;
  std::vector<MdirEntry> entries;
  bool empty = false;
};
MdirListing Mdir(const std::string& image);
// What `mdir -/ -a -i IMAGE ::` shows: every directory, depth first, with its entries.
struct MdirDirectory {
  std::string path;  // as mdir names it, with long names: "::/LETTERS/Old letters"
  std::vector<MdirEntry> entries;
};
std::vector<MdirDirectory> MdirTree(const std::string& image);

// Splits a listing at CR LF; fails the test on a bare LF.
std::vector<std::string> ListingLines(const std::string& text);

}  // namespace diskcat::cmd::testing
