#include "find/volume_list.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <optional>
#include <string>
#include <system_error>

#include "catalogue/named_catalogue.h"
#include "catalogue/catalogue_reader.h"
#include "catalogue/diskette_tally.h"
#include "find/dos_wildcard.h"
#include "find/hit.h"
#include "find/hit_format.h"
#include "posix/signals.h"
#include "text/code_page_437.h"
#include "text/json_string.h"
#include "text/csv_field.h"

namespace diskcat::find {
namespace {

constexpr int kFound = 0, kNotFound = 1, kTrouble = 2;

struct Diskette {
  std::string_view catalogue;  // as shown
  std::string volume;          // code page 437
  catalogue::DisketteTally tally;
};

std::string Header(HitFormat format) {
  if (format == HitFormat::kCsv) return "catalogue,volume,files,directories,bytes,free\r\n";
  if (format == HitFormat::kAligned) return "  FILES   DIRS              BYTES               FREE  VOLUME\n";
  return "";
}

void Pad(std::string& out, const std::string& value, std::size_t width) {
  if (value.size() < width) out.append(width - value.size(), ' ');
  out += value;
}

void AppendDiskette(HitFormat format, const Diskette& diskette, bool with_catalogue, std::string& out) {
  const catalogue::DisketteTally& tally = diskette.tally;
  const std::string files = std::to_string(tally.files), directories = std::to_string(tally.directories);
  const std::string bytes = std::to_string(tally.bytes());
  const std::string free = tally.free_bytes ? std::to_string(*tally.free_bytes) : "";
  std::string volume;
  text::AppendCp437ToUtf8(diskette.volume, volume);
  switch (format) {
    case HitFormat::kAligned:
      Pad(out, files, 7);
      Pad(out, directories, 7);
      Pad(out, GroupedNumber(tally.bytes()), 19);
      Pad(out, tally.free_bytes ? GroupedNumber(*tally.free_bytes) : "-", 19);
      out += "  ";
      if (with_catalogue) {
        out.append(diskette.catalogue);
        out += ": ";
      }
      out += '[' + volume + "]\n";
      break;
    case HitFormat::kCsv:
      text::AppendCsvField(diskette.catalogue, out);
      out += ',';
      text::AppendCsvField(volume, out);
      out += ',' + files + ',' + directories + ',' + bytes + ',' + free + "\r\n";
      break;
    case HitFormat::kJson:
      out += "{\"catalogue\":";
      text::AppendJsonString(diskette.catalogue, out);
      out += ",\"volume\":";
      text::AppendJsonString(volume, out);
      out += ",\"files\":" + files + ",\"directories\":" + directories + ",\"bytes\":" + bytes +
             ",\"free\":" + (free.empty() ? "null" : free) + "}\n";
      break;
  }
}

class VolumeList {
 public:
  VolumeList(const FindOptions& options, Output& output, std::FILE* errors)
      : format_(options.format), with_catalogue_(options.catalogues.size() > 1), output_(output), errors_(errors) {
    if (options.volume_pattern) volume_pattern_.emplace(PatternToCp437(*options.volume_pattern));
  }

  // Lists the diskettes of one catalogue. False when it could not be read to its end (reported).
  bool List(const std::string& file) {
    const std::optional<catalogue::NamedCatalogue> named = catalogue::OpenNamedCatalogue(file, "diskcat-find", errors_);
    if (!named) return false;
    const std::string& shown = named->shown;
    std::optional<Diskette> diskette;
    try {
      catalogue::CatalogueReader reader = named->regular() ? catalogue::CatalogueReader(named->fd(), named->end()) : catalogue::CatalogueReader(named->fd());
      for (catalogue::CatalogueLine line; reader.Next(line);) {
        if (line.kind == catalogue::LineKind::kVolume) {
          if (diskette) Write(*diskette);
          diskette = Diskette{shown, std::string(catalogue::VolumeNameOf(line.text)), {}};
        } else if (line.kind == catalogue::LineKind::kUnreadable) {
          std::fprintf(errors_, "%s:%llu: cannot read this line; skipped\n", shown.c_str(),
                       static_cast<unsigned long long>(line.number));
        } else if (diskette) {
          diskette->tally.Take(line);
        }
      }
    } catch (const catalogue::CatalogueError& failure) {
      std::fprintf(errors_, "diskcat-find: %s:%llu: %s\n", shown.c_str(),
                   static_cast<unsigned long long>(failure.line()), failure.what());
      return false;
    }
    if (diskette) Write(*diskette);
    return true;
  }

  bool listed() const { return listed_; }

 private:
  void Write(const Diskette& diskette) {
    if (volume_pattern_ && !volume_pattern_->Matches(diskette.volume)) return;
    if (!listed_) output_.text() += Header(format_);
    listed_ = true;
    AppendDiskette(format_, diskette, with_catalogue_, output_.text());
    output_.MaybeFlush();
  }

  HitFormat format_;
  bool with_catalogue_;
  std::optional<DosWildcard> volume_pattern_;
  Output& output_;
  std::FILE* errors_;
  bool listed_ = false;
};

}  // namespace

int RunVolumeList(const FindOptions& options, int out_fd, std::FILE* errors) {
  Output output(out_fd);
  try {
    VolumeList list(options, output, errors);
    bool trouble = false;
    for (const std::string& file : options.catalogues) trouble |= !list.List(file);
    output.Flush();
    return trouble ? kTrouble : list.listed() ? kFound : kNotFound;
  } catch (const std::system_error& failure) {
    if (failure.code().value() == EPIPE) posix::EndBySignal(SIGPIPE);
    std::fprintf(errors, "diskcat-find: writing the output: %s\n", failure.what());
    return kTrouble;
  }
}

}  // namespace diskcat::find
