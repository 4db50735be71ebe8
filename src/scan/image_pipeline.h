#pragma once
// The images of a scan read and listed in parallel, handed out in the order of their paths
// whatever the number of jobs. One thread walks the sources (and the members of archives) in
// order; `jobs` threads list the images, handed over in batches so that a lock is taken once for
// many images rather than for each; a bounded window of images in flight keeps the memory
// small however many images there are, and a budget of what the images being listed may take
// bounds it whatever the number of jobs.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "scan/archive_budget.h"
#include "scan/image_job.h"
#include "scan/source_list.h"

namespace diskcat::scan {

class ImagePipeline {
 public:
  ImagePipeline(std::vector<Source> sources, ListingRules rules, unsigned jobs, ArchiveBudget archives = {});
  ~ImagePipeline();
  ImagePipeline(const ImagePipeline&) = delete;
  ImagePipeline& operator=(const ImagePipeline&) = delete;

  enum class Wait { kResult, kTimeout, kDone };
  // The next result in order into `out`; kTimeout when it is not ready by `deadline`; kDone once
  // every result has been handed out.
  Wait Next(ImageResult& out, std::chrono::steady_clock::time_point deadline);
  // The number of images known so far, an archive not yet read counted as one.
  std::uint64_t expected_total() const { return expected_total_.load(); }

 private:
  void Produce();
  void ProduceArchive(const Source& source, int fd, bool& read_as_image, const index::ImageFile& archive);
  // With an index: pushes the image (or every member of the archive) at `file`'s path as the
  // index holds it, when nothing about the file has changed since. False when it must be read.
  bool ProduceUnchanged(const index::ImageFile& file);
  // Queues `work` for the listers; it is handed over with those queued before it once a batch is
  // full, or at once when it holds bytes or takes listing memory (which the budgets count).
  void Push(ImageWork work);
  void Flush();
  void Work();
  void TakeListingMemory(std::uint64_t bytes);
  void GiveBackListingMemory(std::uint64_t bytes);

  std::vector<Source> sources_;
  ListingRules rules_;
  ArchiveBudget archives_;
  std::size_t jobs_;
  std::size_t window_;
  std::vector<ImageWork> pending_;  // the producer's batch not yet handed over
  std::deque<ImageResult> ready_;   // results in order taken by Next, not yet handed out
  std::vector<ImageResult> replayed_;  // those of the producer's batch taken from the index

  std::mutex mutex_;
  std::condition_variable work_ready_, result_ready_, room_, listing_room_;
  std::deque<ImageWork> queue_;
  std::map<std::uint64_t, ImageResult> done_;
  std::uint64_t produced_ = 0, handed_out_ = 0;
  std::uint64_t bytes_in_flight_ = 0;
  std::map<std::uint64_t, std::uint64_t> bytes_of_;
  std::uint64_t listing_memory_ = 0;  // of the images being listed now
  std::vector<std::uint8_t> head_;    // the start of the file the producer looks at
  bool producing_ = true;
  // Set under the lock, as the waits on it need; the walk also reads it without the lock, once
  // for each file, so that it does not contend with the listers for the lock that often.
  std::atomic<bool> stopping_{false};
  std::atomic<std::uint64_t> expected_total_{0};

  std::vector<std::thread> workers_;
  std::thread producer_;
};

}  // namespace diskcat::scan
