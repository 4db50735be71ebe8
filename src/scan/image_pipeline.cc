#include "scan/image_pipeline.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>

#include "drive/drive_error.h"
#include "drive/image_format.h"
#include "drive/medium.h"
#include "posix/read.h"
#include "posix/unique_fd.h"
#include "scan/archive_magic.h"
#include "scan/archive_members.h"
#include "scan/archive_stream_sets.h"
#include "scan/listing_memory.h"

namespace diskcat::scan {
namespace {

// Member bytes held at once beyond the one being handed in.
constexpr std::uint64_t kBytesInFlight = 24ull << 20;
// The most images handed between threads at once.
constexpr std::size_t kBatch = 16;
// Images taken from the index cost the reader of results a few microseconds each: handed over
// a few at a time, waking it would cost more than they take.
constexpr std::size_t kReplayedBatch = 4 * kBatch;
// The most images in flight at once, each holding its file open.
constexpr std::size_t kMostInFlight = 256;

ImageWork PassedOver(std::string path, std::optional<std::string> member, Outcome outcome, std::string reason) {
  ImageWork work;
  work.path = std::move(path);
  work.member = std::move(member);
  work.passed_over = outcome;
  work.reason = std::move(reason);
  return work;
}

index::ImageFile FileFacts(const std::string& path, int fd) {
  index::ImageFile file;
  file.path = path;
  struct stat info;
  if (fd < 0 || ::fstat(fd, &info) != 0) return file;
  file.size = static_cast<std::uint64_t>(info.st_size);
  file.mtime_ns = static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
  file.device = info.st_dev;
  file.inode = info.st_ino;
  return file;
}

// A stored image that may stand for the file as it is now: one that was listed, or that was no image.
bool Replayable(const index::StoredImage& stored, const index::ImageFile& now) {
  return stored.file.SameFileAs(now) && (stored.listing ? stored.read_name.has_value() : stored.outcome == "not an image");
}

// A reason of the archive reader, which may have none, after what failed.
std::string Because(std::string what, const std::string& reason) {
  return reason.empty() ? what : what + ": " + reason;
}

// A file's facts, its start read on as far as telling its format needs, and what listing it may
// take. A read that fails here is left to the lister, which reads the file again and says why.
void ReadOnForFormat(ImageWork& work) {
  if (work.file.path.empty()) work.file = FileFacts(work.path, work.fd.get());  // not taken by the walk
  try {
    drive::ReadHeadForFormat(work.fd.get(), work.file.size, work.head);
  } catch (const drive::DriveError&) {
  }
  work.listing_memory = ListingMemory(work.head, work.file.size, false);
}

}  // namespace

bool ImagePipeline::ProduceUnchanged(const index::ImageFile& file) {
  if (rules_.stored == nullptr || file.inode == 0) return false;
  const auto& stored = *rules_.stored;
  auto first = stored.lower_bound({file.path, ""});
  auto end = first;
  std::size_t present = 0;
  // A member marked missing left the archive when it last changed: it stays missing.
  for (; end != stored.end() && end->first.first == file.path; ++end) {
    if (end->second.missing) continue;
    if (!Replayable(end->second, file)) return false;
    ++present;
  }
  if (present == 0) return false;
  std::uint64_t count = 0;
  for (auto at = first; at != end; ++at) {
    if (at->second.missing) continue;
    if (count++ > 0) ++expected_total_;
    ImageWork work;
    work.path = file.path;
    if (!at->first.second.empty()) work.member = at->first.second;
    work.file = at->second.file;
    work.unchanged = &at->second;
    Push(std::move(work));
  }
  return true;
}

ImagePipeline::ImagePipeline(std::vector<Source> sources, ListingRules rules, unsigned jobs, ArchiveBudget archives)
    : sources_(std::move(sources)),
      rules_(rules),
      archives_(archives),
      jobs_(std::max(1u, jobs)),
      window_(std::min<std::size_t>(kMostInFlight, std::max<std::size_t>(4 * kBatch, 2 * kBatch * std::size_t{jobs}))) {
  expected_total_ = sources_.size();
  // The walk first: it is the part on one thread, and it starts while the listers are made.
  producer_ = std::thread([this] { Produce(); });
  for (unsigned i = 0; i < jobs; ++i) workers_.emplace_back([this] { Work(); });
}

ImagePipeline::~ImagePipeline() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  room_.notify_all();
  work_ready_.notify_all();
  producer_.join();
  for (std::thread& worker : workers_) worker.join();
}

void ImagePipeline::Push(ImageWork work) {
  const bool counted = work.HeldBytes() > 0 || work.listing_memory > 0;
  pending_.push_back(std::move(work));
  if (counted || pending_.size() >= (pending_.back().unchanged != nullptr ? kReplayedBatch : kBatch)) Flush();
}

void ImagePipeline::Flush() {
  if (pending_.empty()) return;
  std::uint64_t bytes = 0;
  for (const ImageWork& work : pending_) bytes += work.HeldBytes();
  // An image the index holds as it is needs no lister: its result is made here, and handed out
  // without waking one.
  replayed_.clear();
  for (ImageWork& work : pending_) {
    if (work.unchanged != nullptr) replayed_.push_back(ListImage(std::move(work), rules_));
  }
  bool queued = false;
  {
    std::unique_lock lock(mutex_);
    room_.wait(lock, [&] {
      return stopping_ || (produced_ - handed_out_ + pending_.size() <= window_ &&
                           (bytes_in_flight_ == 0 || bytes_in_flight_ + bytes <= kBytesInFlight));
    });
    if (stopping_) {
      pending_.clear();
      return;
    }
    auto replayed = replayed_.begin();
    for (ImageWork& work : pending_) {
      work.sequence = produced_++;
      if (work.unchanged != nullptr) {  // moved from above, the pointer kept
        replayed->sequence = work.sequence;
        done_.emplace(work.sequence, std::move(*replayed++));
        continue;
      }
      if (const std::uint64_t held = work.HeldBytes(); held > 0) {
        bytes_in_flight_ += held;
        bytes_of_[work.sequence] = held;
      }
      queue_.push_back(std::move(work));
      queued = true;
    }
  }
  pending_.clear();
  if (queued) work_ready_.notify_one();
  if (!replayed_.empty()) result_ready_.notify_all();
}

void ImagePipeline::ProduceArchive(const Source& source, int fd, bool& read_as_image, const index::ImageFile& archive) {
  ArchiveMembers members(fd, archives_);
  StreamSets streams;
  std::uint64_t count = 0;
  for (;;) {
    ArchiveMembers::Record record = members.Next();
    if (record.kind == ArchiveMembers::Kind::kNotAnArchive) {
      read_as_image = true;
      return;
    }
    if (record.kind == ArchiveMembers::Kind::kMember && streams.Take(record)) continue;
    if (record.kind == ArchiveMembers::Kind::kEnd || record.kind == ArchiveMembers::Kind::kArchiveFault) {
      for (ImageWork& set : streams.Sets(source.path)) {
        if (count++ > 0) ++expected_total_;
        set.file = archive;
        set.file.member = *set.member;
        Push(std::move(set));
      }
      // The archive was counted as one image until its members were known; it stays counted
      // when it has a result of its own.
      if (record.kind == ArchiveMembers::Kind::kArchiveFault) {
        if (count > 0) ++expected_total_;
        Push(PassedOver(source.path, std::nullopt, Outcome::kDamaged, Because("the archive cannot be read", record.message)));
      } else if (count == 0) {
        ImageWork passed = PassedOver(source.path, std::nullopt, Outcome::kNotAnImage, "an archive that holds no files");
        passed.file = archive;
        Push(std::move(passed));
      }
      return;
    }
    if (count++ > 0) ++expected_total_;
    if (record.kind == ArchiveMembers::Kind::kMemberFault) {
      ImageWork passed = PassedOver(source.path, record.name, Outcome::kNotAnImage, record.message);
      passed.file = archive;
      passed.file.member = record.name;
      Push(std::move(passed));
      continue;
    }
    // A member the archive holds but cannot give back whole is an image lost, not a file that
    // is none.
    if (record.kind == ArchiveMembers::Kind::kMemberDamaged) {
      Push(PassedOver(source.path, record.name, Outcome::kDamaged, Because("the member cannot be read", record.message)));
      continue;
    }
    ImageWork work;
    work.path = source.path;
    work.member = std::move(record.name);
    work.bytes = std::move(record.bytes);
    work.file = archive;
    work.file.member = *work.member;
    work.listing_memory = ListingMemory(work.bytes, work.bytes.size(), true);
    Push(std::move(work));
    {
      std::lock_guard lock(mutex_);
      if (stopping_) return;
    }
  }
}

void ImagePipeline::Produce() {
  for (const Source& source : sources_) {
    if (stopping_) break;
    if (source.passed_over) {
      Push(PassedOver(source.path, std::nullopt, *source.passed_over, source.reason));
      continue;
    }
    posix::UniqueFd fd(::open(source.path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    // The walk is the one part of a scan that runs on one thread: it looks at a file's facts
    // only where it needs them (an index, an archive); an image's lister takes them itself.
    std::optional<index::ImageFile> facts;
    const auto file = [&]() -> const index::ImageFile& {
      if (!facts) facts = FileFacts(source.path, fd.get());
      return *facts;
    };
    if (rules_.stored != nullptr && ProduceUnchanged(file())) continue;
    // The start only: enough to tell an archive, and most formats; a lister reads on as far as
    // its probes ask, on its own thread.
    head_.resize(std::max(drive::kFormatStartBytes, kArchiveMagicBytes));
    const ssize_t got = fd ? posix::ReadFull(fd.get(), head_.data(), head_.size()) : -1;
    head_.resize(static_cast<std::size_t>(std::max<ssize_t>(got, 0)));
    const std::span<const std::uint8_t> start = std::span<const std::uint8_t>(head_).first(std::min(head_.size(), kArchiveMagicBytes));
    bool read_as_image = true;
    if (got > 0 && MayBeArchive(start)) {
      read_as_image = false;
      // An archive may take long to read: the listers have what came before meanwhile.
      Flush();
      if (::lseek(fd.get(), 0, SEEK_SET) == 0) ProduceArchive(source, fd.get(), read_as_image, file());
      else read_as_image = true;
    }
    // The lister reads on from what was read here, through the drive's own opener, which reads
    // at offsets: where the file's own offset stands does not matter to it.
    if (read_as_image) {
      ImageWork work;
      work.path = source.path;
      if (got >= 0) {
        if (facts) work.file = *facts;
        work.fd = std::move(fd);
        work.head = std::move(head_);
      } else {
        work.file = file();
      }
      Push(std::move(work));
    }
  }
  Flush();
  std::lock_guard lock(mutex_);
  producing_ = false;
  work_ready_.notify_all();
  result_ready_.notify_all();
}

void ImagePipeline::Work() {
  std::vector<ImageWork> batch;
  std::vector<ImageResult> results;
  for (;;) {
    batch.clear();
    results.clear();
    {
      std::unique_lock lock(mutex_);
      work_ready_.wait(lock, [&] { return stopping_ || !queue_.empty() || !producing_; });
      if (stopping_ || queue_.empty()) return;
      // A batch as the producer handed it: a lister woken for a few images would cost more in
      // waking than they take to list.
      const std::size_t take = std::min(queue_.size(), kBatch);
      for (std::size_t i = 0; i < take; ++i) {
        batch.push_back(std::move(queue_.front()));
        queue_.pop_front();
      }
    }
    for (ImageWork& work : batch) {
      if (work.fd && !work.member) ReadOnForFormat(work);
      const std::uint64_t sequence = work.sequence, memory = work.listing_memory;
      TakeListingMemory(memory);
      results.push_back(ListImage(std::move(work), rules_));
      results.back().sequence = sequence;
      GiveBackListingMemory(memory);
    }
    {
      std::lock_guard lock(mutex_);
      for (ImageResult& result : results) {
        if (const auto held = bytes_of_.find(result.sequence); held != bytes_of_.end()) {
          bytes_in_flight_ -= held->second;
          bytes_of_.erase(held);
          room_.notify_all();
        }
        const std::uint64_t sequence = result.sequence;
        done_.emplace(sequence, std::move(result));
      }
    }
    result_ready_.notify_all();
  }
}

// Waits until the image fits in the budget beside those being listed, or is the only one. A raw
// image takes nothing, and no lock.
void ImagePipeline::TakeListingMemory(std::uint64_t bytes) {
  if (bytes == 0) return;
  std::unique_lock lock(mutex_);
  listing_room_.wait(lock, [&] {
    return stopping_ || listing_memory_ == 0 || listing_memory_ + bytes <= kListingMemoryBudget;
  });
  listing_memory_ += bytes;
}

void ImagePipeline::GiveBackListingMemory(std::uint64_t bytes) {
  if (bytes == 0) return;
  {
    std::lock_guard lock(mutex_);
    listing_memory_ -= bytes;
  }
  listing_room_.notify_all();
}

ImagePipeline::Wait ImagePipeline::Next(ImageResult& out, std::chrono::steady_clock::time_point deadline) {
  if (ready_.empty()) {
    std::unique_lock lock(mutex_);
    for (;;) {
      // Every result ready in order is taken at once; the next calls need no lock.
      for (auto next = done_.find(handed_out_); next != done_.end(); next = done_.find(handed_out_)) {
        ready_.push_back(std::move(next->second));
        done_.erase(next);
        ++handed_out_;
      }
      if (!ready_.empty()) {
        room_.notify_all();
        break;
      }
      if (!producing_ && handed_out_ == produced_) return Wait::kDone;
      if (result_ready_.wait_until(lock, deadline) == std::cv_status::timeout) {
        if (done_.contains(handed_out_)) continue;
        return Wait::kTimeout;
      }
    }
  }
  out = std::move(ready_.front());
  ready_.pop_front();
  return Wait::kResult;
}

}  // namespace diskcat::scan
