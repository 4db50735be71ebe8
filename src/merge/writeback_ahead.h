#pragma once
// Starts writing a file's new bytes back to the disk while more are being written, on a thread of
// its own, so that the sync at the end has little left to wait for and the writer does not wait
// for the disk meanwhile. Only a hint: the sync at the end is what makes the bytes durable.

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

namespace diskcat::merge {

class WritebackAhead {
 public:
  explicit WritebackAhead(int fd);
  ~WritebackAhead();
  WritebackAhead(const WritebackAhead&) = delete;
  WritebackAhead& operator=(const WritebackAhead&) = delete;

  // The file's bytes [0, end) are written.
  void Written(std::uint64_t end);

 private:
  void Work();

  int fd_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::uint64_t written_ = 0;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace diskcat::merge
