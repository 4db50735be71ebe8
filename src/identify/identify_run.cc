/*
 * Opens the index, reads the DATs into memory, then walks the index once, turning a diskette's
 * entries into DisketteFiles for DatMatcher and the verdict into text or a tally. The reader is a
 * cursor shared by Identify and FilesOf: NextDiskette moves to a diskette, and NextEntry then
 * gives its entries. A DatRefused or IndexError thrown on the way becomes a message and exit
 * status 2 in RunIdentify.
 */
#include "identify/identify_run.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "identify/dat_reader.h"
#include "identify/disk_match.h"
#include "identify/verdict_text.h"
#include "index/collection_door.h"
#include "posix/read.h"
#include "text/shown_file_name.h"

namespace diskcat::identify {
namespace {

constexpr int kDone = 0, kFailed = 2;
constexpr char kProgram[] = "diskcat-identify";

// The test hook for a parser killed while it parses: once each DAT's reader runs, say so on
// standard error and wait for a byte on standard input before reading its answer.
std::function<void()> ParserStepOf(std::FILE* errors) {
  const char* steps = std::getenv("DISKCAT_IDENTIFY_TEST_STEPS");
  if (steps == nullptr || std::strcmp(steps, "1") != 0) return {};
  return [errors] {
    std::fprintf(errors, "%s: parsing\n", kProgram);
    std::fflush(errors);
    char byte;
    if (posix::ReadFull(0, &byte, 1) != 1) std::_Exit(3);
  };
}

std::string FilePath(const index::IndexEntry& entry) {
  // The root "\" adds nothing and gives "NAME.EXT"; "\GAMES" loses its leading backslash and gives
  // "GAMES\NAME.EXT", the form DisketteFile::path has.
  std::string path = entry.directory == "\\" ? "" : entry.directory.substr(1) + "\\";
  return path + entry.short_name;
}

// The files of the diskette the reader is at; directories, labels and deleted entries are none.
std::vector<DisketteFile> FilesOf(index::IndexReader& reader) {
  std::vector<DisketteFile> files;
  for (index::IndexEntry entry; reader.NextEntry(entry);) {
    if (entry.is_directory || entry.is_volume_label || entry.deleted) continue;
    // A hash the index does not have becomes an empty string, for which KeysOf in the matcher
    // makes no key.
    files.push_back({FilePath(entry), entry.long_name.value_or(""), entry.size, entry.crc32.value_or(""),
                     entry.md5.value_or(""), entry.sha1.value_or(""), entry.sha256.value_or(""), entry.damaged()});
  }
  return files;
}

std::string Where(const index::IndexDiskette& diskette) {
  std::string image = diskette.image_path;
  if (!diskette.member.empty()) image += ":" + diskette.member;
  return "[" + text::ShownFileName(diskette.volume_name) + "] " + text::ShownFileName(image);
}

int Identify(index::IndexReader& reader, const std::vector<DatFile>& dats, bool summary, std::FILE* out) {
  // The matcher keeps a reference to `dats` and builds its hash table here, once for all the
  // diskettes.
  const DatMatcher matcher(dats);
  VerdictTally tally(dats.size());
  for (index::IndexDiskette diskette; reader.NextDiskette(diskette);) {
    const DisketteVerdict verdict = matcher.Match(FilesOf(reader));
    if (summary) tally.Count(verdict);
    else std::fputs(VerdictText(Where(diskette), verdict, dats).c_str(), out);
  }
  if (summary) std::fputs(tally.Text(dats).c_str(), out);
  return kDone;
}

}  // namespace

int RunIdentify(const IdentifyOptions& options, std::FILE* out, std::FILE* errors) {
  std::optional<index::CollectionFile> collection = index::OpenCollectionFile(options.index, kProgram, errors);
  if (!collection) return kFailed;
  if (!collection->is_index()) {
    std::fprintf(errors,
                 "%s: %s: is a catalogue, which holds no file contents to match: identify needs a collection index "
                 "(diskcat-scan --index=FILE)\n",
                 kProgram, collection->shown.c_str());
    return kFailed;
  }
  std::vector<DatFile> dats;
  try {
    const std::function<void()> parser_step = ParserStepOf(errors);
    // The DATs are all read before the first diskette is matched, so a refused one ends the run
    // with no verdict written to `out`.
    for (const std::string& path : options.dats) dats.push_back(ReadDat(path, parser_step));
    Identify(*collection->index, dats, options.summary, out);
  } catch (const DatRefused& refusal) {
    std::fprintf(errors, "%s: %s\n", kProgram, text::ShownFileName(refusal.what()).c_str());
    return kFailed;
  } catch (const index::IndexError& failure) {
    // The index is still being read while verdicts are written, so lines for earlier diskettes may
    // already be in `out`; a summary, written after the last diskette, is not.
    std::fprintf(errors, "%s: %s: %s\n", kProgram, collection->shown.c_str(), failure.what());
    return kFailed;
  }
  // Output is buffered, so a full disk may show only at the flush; ferror also catches an earlier
  // write that failed.
  if (std::fflush(out) != 0 || std::ferror(out)) {
    std::fprintf(errors, "%s: cannot write the answer\n", kProgram);
    return kFailed;
  }
  return kDone;
}

}  // namespace diskcat::identify
