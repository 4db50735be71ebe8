/*
 * Carries one comparison from reading to exit status: each side is loaded into a Snapshot, the two
 * are compared, and the answer is built whole as a string before any of it is written. The old
 * side goes first, and a failure there ends the run before the new side is opened. Catalogue and
 * index errors are reported here; other exceptions pass through to the caller.
 */
#include "diff/diff_run.h"

#include <optional>

#include "catalogue/catalogue_reader.h"
#include "diff/collection_diff.h"
#include "diff/collection_snapshot.h"
#include "index/collection_door.h"

namespace diskcat::diff {
namespace {

constexpr int kSame = 0, kDifferent = 1, kFailed = 2;
constexpr char kProgram[] = "diskcat-diff";

std::optional<Snapshot> Read(const std::string& name, std::FILE* errors) {
  std::optional<index::CollectionFile> file = index::OpenCollectionFile(name, kProgram, errors);
  if (!file) return std::nullopt;
  try {
    return ReadSnapshot(*file, kProgram, errors);
  } catch (const catalogue::CatalogueError& failure) {
    std::fprintf(errors, "%s: %s:%ju: %s\n", kProgram, file->shown.c_str(), static_cast<std::uintmax_t>(failure.line()),
                 failure.what());
  } catch (const index::IndexError& failure) {
    std::fprintf(errors, "%s: %s: %s\n", kProgram, file->shown.c_str(), failure.what());
  }
  return std::nullopt;
}

std::string Told(const CollectionDiff& diff, DiffFormat format) {
  switch (format) {
    case DiffFormat::kCsv: return DiffCsv(diff);
    case DiffFormat::kJson: return DiffJson(diff);
    // Text shares the return after the switch, which also covers a value outside the enumerators.
    case DiffFormat::kText: break;
  }
  return DiffText(diff);
}

}  // namespace

int RunDiff(const DiffOptions& options, std::FILE* out, std::FILE* errors) {
  const std::optional<Snapshot> old_side = Read(options.old_file, errors);
  if (!old_side) return kFailed;
  const std::optional<Snapshot> new_side = Read(options.new_file, errors);
  if (!new_side) return kFailed;
  const CollectionDiff diff = CompareCollections(*old_side, *new_side);
  const std::string told = Told(diff, options.format);
  // Output is buffered, so a full disk may show only at the flush; without that test the status
  // could report an answer that was never written.
  if (std::fwrite(told.data(), 1, told.size(), out) != told.size() || std::fflush(out) != 0) {
    std::fprintf(errors, "%s: cannot write the answer\n", kProgram);
    return kFailed;
  }
  return diff.same() ? kSame : kDifferent;
}

}  // namespace diskcat::diff
