/*
 * Lists a whole volume into a sink. WriteTreeListing reads and writes the root, then
 * WalkSubdirectories calls SubdirectoryLister, which writes a section for a directory with listed
 * entries. Both add to the same totals, which the closing count line prints.
 */
#include "listing/tree_listing.h"

#include "drive/fat/directory_tree.h"
#include "drive/fat/volume.h"
#include "listing/listing_format.h"

namespace diskcat::listing {
namespace {

// A directory with nothing to show gets no section, as in DOS.
class SubdirectoryLister : public fat::TreeVisitor {
 public:
  SubdirectoryLister(ListingSink& out, ListedTotals& all, fat::Shown shown) : out_(out), all_(all), shown_(shown) {}

  void Subdirectory(const std::vector<std::string>& path, const fat::DirectoryContents& contents) override {
    ListedTotals here;
    const std::string lines = EntryLines(contents.entries, here, shown_);
    if (here.count == 0) return;
    out_.Add("\r\n" + DirectoryLine(path) + "\r\n\r\n");
    out_.Add(lines);
    out_.Add(CountLine(here));
    all_.Add(here);
  }

 private:
  ListingSink& out_;
  ListedTotals& all_;
  fat::Shown shown_;
};

}  // namespace

void WriteTreeListing(drive::Medium& medium, ListingSink& out, fat::Shown shown) {
  fat::Volume volume(medium);
  const fat::DirectoryContents root = volume.ReadRoot();
  // Taken before the first Add, so that a throw here leaves the sink untouched.
  const std::uint64_t free_bytes = volume.FreeBytes();
  ListedTotals all;
  const std::string lines = EntryLines(root.entries, all, shown);
  out.Add(ListingHeading(root.label, volume.serial()));
  // With nothing listed in the root, the subdirectories are not walked and no totals follow.
  if (all.count == 0) {
    out.Add(kFileNotFoundLine);
    return;
  }
  out.Add(lines);
  // Here the totals still cover the root alone; the walk below adds to them through the lister's
  // reference.
  out.Add(CountLine(all));
  SubdirectoryLister lister(out, all, shown);
  fat::WalkSubdirectories(volume, root, lister, shown);
  out.Add("\r\nTotal files listed:\r\n");
  out.Add(CountLine(all));
  out.Add(FreeLine(free_bytes));
}

}  // namespace diskcat::listing
