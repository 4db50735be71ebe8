/*
 * Carries out the directory listing in two stages. RunDir settles the switches, the operand count
 * and the drive letter, so a refused command line never opens the drive. WriteListing then reads
 * the medium and passes the text through a ListingWriter, which is either finished or abandoned.
 */
#include "cmd/dir_command.h"

#include <cstdlib>

#include "listing/dir_switches.h"
#include "cmd/dos_messages.h"
#include "cmd/drive_letter.h"
#include "drive/drive_a.h"
#include "drive/drive_error.h"
#include "drive/fat/root_directory.h"
#include "listing/listing_format.h"
#include "cmd/listing_writer.h"
#include "listing/tree_listing.h"

namespace diskcat::cmd {
namespace {

std::string_view DirCmd() {
  const char* dircmd = std::getenv("DIRCMD");
  return dircmd != nullptr ? dircmd : "";
}

// Writes the listing of drive A:; a drive that cannot be read leaves nothing written.
int WriteListing(const listing::DirArguments& parsed, const CommandIo& io) {
  // Declared outside the try block so that the handler can still abandon it.
  ListingWriter out(io.out);
  const fat::Shown shown = parsed.all_entries ? fat::Shown::kAll : fat::Shown::kVisible;
  try {
    std::unique_ptr<drive::Medium> medium = drive::OpenDrive(drive::DriveAPath());
    if (parsed.whole_tree) {
      listing::WriteTreeListing(*medium, out, shown);
    } else {
      out.Add(listing::FormatListing(fat::ReadVolumeDirectory(*medium), shown));
    }
  } catch (const drive::DriveError& error) {
    out.Abandon();
    SayLine(io.err, error.what());
    return 1;
  }
  // The drive was read without trouble by now; an error here is an errno value from the output
  // side, hence the different wording.
  if (const int err = out.Finish(); err != 0) {
    SayLine(io.err, MessageForErrno(err));
    return 1;
  }
  return 0;
}

}  // namespace

int RunDir(const std::vector<std::string>& args, const CommandIo& io) {
  const listing::DirArguments parsed = listing::ParseDirArguments(args, DirCmd());
  if (parsed.bad_switch) {
    SayLine(io.err, "Invalid switch - " + *parsed.bad_switch);
    return 1;
  }
  if (parsed.operands.size() > 1) {
    SayLine(io.err, "Too many parameters - " + parsed.operands[1]);
    return 1;
  }
  const DriveArg drive = parsed.operands.empty() ? DriveArg::kDriveA : ClassifyDrive(parsed.operands[0]);
  if (drive == DriveArg::kOtherDrive) {
    SayLine(io.err, kInvalidDrive);
    return 1;
  }
  // Reached by a plain name and also by A:NAME, since the operand can only name the whole drive.
  if (drive == DriveArg::kNotADrive) {
    SayLine(io.out, "File not found");
    return 1;
  }
  return WriteListing(parsed, io);
}

}  // namespace diskcat::cmd
