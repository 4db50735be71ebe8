/*
 * Sorts a directory's records into entries and a label as blocks arrive. The assembler lives
 * across Add calls, so a long name's slots may end one block and its entry start the next.
 */
#include "drive/fat/directory_records.h"

#include "drive/fat/fat_format.h"

namespace diskcat::fat {
namespace {

std::string TrimTrailingBlanks(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

}  // namespace

bool RecordCollector::Add(const std::vector<std::uint8_t>& block) {
  for (std::size_t at = 0; at + kDirEntrySize <= block.size(); at += kDirEntrySize) {
    // Deleted records and slots count towards the limit too; the end mark does not.
    if (records_ == kMaxDirectoryRecords || !AddRecord(block.data() + at)) return false;
    ++records_;
  }
  return records_ < kMaxDirectoryRecords;
}

bool RecordCollector::AddRecord(const std::uint8_t* record) {
  switch (KindOf(record)) {
    case RecordKind::kEnd: return false;
    case RecordKind::kDeleted: long_name_.Reset(); break;
    case RecordKind::kLongNameSlot: long_name_.AddSlot(record); break;
    case RecordKind::kEntry: AddEntry(record); break;
  }
  return true;
}

void RecordCollector::AddEntry(const std::uint8_t* record) {
  DirectoryEntry entry = DecodeEntry(record);
  // Taken for labels too, so that leftover slots cannot reach the next entry.
  entry.long_name = long_name_.TakeFor(record);
  if (!entry.IsVolumeLabel()) {
    out_.entries.push_back(std::move(entry));
  } else if (!out_.label) {
    out_.label = TrimTrailingBlanks(entry.name + entry.extension);
  }
}

}  // namespace diskcat::fat
