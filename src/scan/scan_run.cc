#include "scan/scan_run.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <thread>

#include "catalogue/catalogue_door.h"
#include "index/index_writer.h"
#include "listing/dir_switches.h"
#include "posix/failure.h"
#include "posix/read.h"
#include "posix/sandbox.h"
#include "posix/signals.h"
#include "posix/unique_fd.h"
#include "scan/block_settling.h"
#include "scan/catalogue_contents.h"
#include "scan/image_pipeline.h"
#include "scan/path_list.h"
#include "scan/run_file.h"
#include "scan/scan_fatal.h"
#include "scan/scan_progress.h"
#include "scan/scan_report.h"
#include "scan/scanned_images.h"
#include "text/shown_file_name.h"

namespace diskcat::scan {
namespace {

// Blocks go to the run file in batches: a kill loses at most the last second's images, which
// the next run adds.
constexpr std::size_t kBatchBytes = 256 * 1024;
constexpr auto kBatchAge = std::chrono::seconds(1);

std::atomic<int> interrupted{0};
// The readers of archives and images are killed at once: nothing they would still send is kept.
extern "C" void OnInterrupt(int signal) {
  interrupted = signal;
  posix::StopEverySandbox();
}

unsigned ProcessorsAvailable() {
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) return static_cast<unsigned>(CPU_COUNT(&set));
  return std::max(1u, std::thread::hardware_concurrency());
}

listing::DirArguments DircmdSwitches() {
  const char* dircmd = std::getenv("DIRCMD");
  return listing::ParseDirArguments({}, dircmd != nullptr ? dircmd : "");
}

bool WholeTree(const ScanOptions& options) { return options.tree || DircmdSwitches().whole_tree; }

fat::Shown ShownEntries(const ScanOptions& options) {
  return options.all || DircmdSwitches().all_entries ? fat::Shown::kAll : fat::Shown::kVisible;
}

// Where a scan's listing of an image names it: "PATH" or "PATH: MEMBER".
std::string WhereOf(const ImageResult& image) { return image.member ? image.path + ": " + *image.member : image.path; }

bool SameFile(const struct stat& a, const std::string& path) {
  struct stat b;
  return ::stat(path.c_str(), &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

struct OpenMasterCatalogue {
  posix::UniqueFd fd;
  struct stat status;
  std::uint64_t end = 0;
};

// Read only: the master is another program's file, and an append to it that has not finished is
// left to that program and not read.
OpenMasterCatalogue OpenMaster(const std::string& master, std::FILE* err) {
  catalogue::OpenedCatalogue opened = catalogue::OpenCatalogue(master, catalogue::CatalogueAccess::kReadOnly, catalogue::CatalogueKind::kRegularFile);
  if (!opened.fd) throw ScanFatal("cannot open master catalogue " + opened.error.Message());
  OpenMasterCatalogue open;
  if (::fstat(opened.fd.get(), &open.status) != 0) {
    const int failure = errno;
    throw ScanFatal("cannot open master catalogue " + posix::ErrorOf(failure, master).Message());
  }
  if (!opened.notice.empty()) {
    std::fprintf(err, "diskcat-scan: %s: %s\n", text::ShownFileName(master).c_str(), text::ShownFileName(opened.notice).c_str());
  }
  open.fd = std::move(opened.fd);
  open.end = opened.end;
  return open;
}

// The test hook for kills at chosen points: after each append (and after each commit of the
// index), say so on standard error and wait for a byte on standard input before going on.
bool StepByStep() {
  const char* steps = std::getenv("DISKCAT_SCAN_TEST_STEPS");
  return steps != nullptr && std::strcmp(steps, "1") == 0;
}

void AwaitStep(std::FILE* err, const char* step) {
  std::fprintf(err, "diskcat-scan: %s\n", step);
  std::fflush(err);
  char byte;
  if (posix::ReadFull(0, &byte, 1) != 1) std::_Exit(3);
}

class Scan {
 public:
  Scan(const ScanOptions& options, std::FILE* out, std::FILE* err)
      : options_(options), out_(out), err_(err), progress_(out, ::isatty(::fileno(out)) == 1), step_by_step_(StepByStep()) {}

  int Run() {
    // Everything that can refuse the scan is decided before anything is made or any image read.
    CheckRunFileName(options_.run_file);
    std::vector<std::string> paths = options_.paths;
    if (options_.files_from) {
      for (std::string& path : ReadPathList(*options_.files_from, options_.null_separated)) paths.push_back(std::move(path));
    }
    std::vector<Source> sources = ListSources(paths);
    std::optional<OpenMasterCatalogue> master;
    if (options_.master) {
      master = OpenMaster(*options_.master, err_);
      if (SameFile(master->status, options_.run_file)) {
        throw ScanFatal("the master catalogue " + *options_.master + " is the run catalogue");
      }
    }
    if (options_.report) {
      if (SameFileAs(options_.run_file, *options_.report)) {
        throw ScanFatal("the report " + *options_.report + " is the run catalogue");
      }
      if (options_.master && SameFileAs(*options_.master, *options_.report)) {
        throw ScanFatal("the report " + *options_.report + " is the master catalogue");
      }
    }
    if (options_.index) OpenIndex();
    std::optional<ScanReport> report;
    if (options_.report) report.emplace(*options_.report);
    RunFile run(options_.run_file);
    if (master) ReadCatalogueInto(master->fd.get(), master->end, *options_.master, index_, kMasterOrigin);
    run.ReadInto(index_);
    const unsigned jobs = options_.jobs != 0 ? options_.jobs : ProcessorsAvailable();
    // Every signal that ends the scan lets it finish the batch and its report.
    const posix::SignalHandlers interrupts(posix::kEndingSignals, OnInterrupt);
    {
      ListingRules rules;
      rules.whole_tree = WholeTree(options_);
      rules.shown = ShownEntries(options_);
      rules.unlabelled = options_.unlabelled;
      if (writer_) rules.stored = &writer_->stored();
      // libmagic takes longer over a file's start than the job over the whole file: a second helper
      // a job where processors would stand idle; where the jobs take them all it only contends.
      rules.type_helpers = 2 * jobs <= ProcessorsAvailable() ? 2 : 1;
      ImagePipeline pipeline(std::move(sources), rules, jobs, options_.archives);
      Drain(pipeline, run, report);
    }
    FlushBatch(run);
    // An interrupted scan has not met every image: none is taken for gone.
    if (writer_ && interrupted == 0) writer_->SettleUnseen(paths, seen_, options_.prune);
    if (report) report->Finish();
    progress_.Clear();
    PrintSummary();
    if (interrupted != 0) {
      std::fprintf(err_, "diskcat-scan: interrupted; a second run over the same paths adds the rest\n");
      return 1;
    }
    for (int i = 0; i < kOutcomeCount; ++i) {
      if (counts_[i] > 0 && !IsSettled(static_cast<Outcome>(i))) return 1;
    }
    return 0;
  }

 private:
  // By device and inode when both exist, else by where the names lead.
  static bool SameFileAs(const std::string& a, const std::string& b) {
    struct stat info;
    if (::stat(a.c_str(), &info) == 0 && SameFile(info, b)) return true;
    std::error_code error_a, error_b;
    const std::filesystem::path place_a = std::filesystem::weakly_canonical(a, error_a);
    const std::filesystem::path place_b = std::filesystem::weakly_canonical(b, error_b);
    return !error_a && !error_b && place_a == place_b;
  }

  void OpenIndex() {
    const std::string& path = *options_.index;
    if (SameFileAs(path, options_.run_file)) throw ScanFatal("the index " + path + " is the run catalogue");
    if (options_.master && SameFileAs(path, *options_.master)) throw ScanFatal("the index " + path + " is the master catalogue");
    if (options_.report && SameFileAs(path, *options_.report)) throw ScanFatal("the index " + path + " is the report");
    try {
      writer_.emplace(path);
    } catch (const index::IndexError& error) {
      throw ScanFatal("cannot use index " + path + ": " + error.what());
    }
  }

  // The run file first: a kill before the index's commit leaves blocks the index lacks, which the
  // next run reads again and finds catalogued; a kill after it, rows whose blocks the next run
  // adds from the index. Either way the next run makes them agree.
  void FlushBatch(RunFile& run, bool stepping = false) {
    run.Flush();
    if (stepping) AwaitStep(err_, "appended");
    if (!writer_) return;
    writer_->Commit();
    if (stepping) AwaitStep(err_, "indexed");
  }

  void RecordInIndex(const ImageResult& image, const std::string& name) {
    const index::ImageKey key{image.path, image.member.value_or("")};
    seen_.insert(key);
    if (image.unchanged) return writer_->Found(key);
    index::ImageRow row;
    row.file = image.file;
    row.file.path = image.path;
    row.file.member = key.second;
    row.outcome = std::string(OutcomeName(image.outcome));
    row.reason = image.reason;
    if (!image.body.empty()) {
      row.read_name = image.name;
      row.listing = image.body;
    }
    if (image.outcome == Outcome::kCatalogued || image.outcome == Outcome::kRenamed || image.outcome == Outcome::kAlreadyCatalogued) {
      row.volume_name = name;
    }
    row.record = image.record.get();
    writer_->Write(row);
  }

  void Drain(ImagePipeline& pipeline, RunFile& run, std::optional<ScanReport>& report) {
    auto last_flush = std::chrono::steady_clock::now();
    ImageResult image;
    while (interrupted == 0) {
      const auto deadline = std::min(last_flush + kBatchAge, std::chrono::steady_clock::now() + std::chrono::milliseconds(100));
      const ImagePipeline::Wait wait = pipeline.Next(image, deadline);
      if (wait == ImagePipeline::Wait::kDone) break;
      if (wait == ImagePipeline::Wait::kResult) Take(image, run, report);
      progress_.Show(done_, std::max(done_, pipeline.expected_total()));
      const auto now = std::chrono::steady_clock::now();
      // Rows of images that add no block (duplicates, damage) are committed within the same second.
      const bool pending = run.pending_bytes() > 0 || (writer_ && writer_->in_batch());
      if (run.pending_bytes() >= kBatchBytes || (pending && now - last_flush >= kBatchAge) ||
          (step_by_step_ && run.pending_bytes() > 0)) {
        FlushBatch(run, step_by_step_);
        last_flush = now;
      }
      if (!pending) last_flush = std::max(last_flush, now - kBatchAge / 2);
    }
  }

  void Take(ImageResult& image, RunFile& run, std::optional<ScanReport>& report) {
    std::string name = image.name;
    bool repeats = false;
    if (image.outcome == Outcome::kCatalogued) {
      const Settled settled = SettleImage(image, options_.clash, index_, scanned_.NextOrigin());
      name = settled.name;
      if (!settled.block.empty()) run.Add(settled.block);
      repeats = NameRepeats(image, settled, scanned_, {options_.master.value_or(""), options_.run_file});
    }
    ++done_;
    ++counts_[static_cast<int>(image.outcome)];
    if (!IsSettled(image.outcome) || image.outcome == Outcome::kNotAnImage || repeats) {
      progress_.Clear();
      std::fprintf(err_, "diskcat-scan: %s: %s: %s\n", text::ShownFileName(WhereOf(image)).c_str(),
                   std::string(OutcomeName(image.outcome)).c_str(), text::ShownFileName(image.reason).c_str());
    }
    for (const std::string& damage : image.damage) {
      progress_.Clear();
      std::fprintf(err_, "diskcat-scan: %s: damage: %s\n", text::ShownFileName(WhereOf(image)).c_str(),
                   text::ShownFileName(damage).c_str());
    }
    if (writer_) RecordInIndex(image, name);
    if (report) report->Add(ReportLine(image, name));
  }

  void PrintSummary() {
    std::string summary = std::to_string(done_) + (done_ == 1 ? " image" : " images");
    const char* separator = ": ";
    for (int i = 0; i < kOutcomeCount; ++i) {
      if (counts_[i] == 0) continue;
      summary += separator + std::to_string(counts_[i]) + " " + std::string(OutcomeName(static_cast<Outcome>(i)));
      separator = ", ";
    }
    std::fprintf(out_, "%s\n", summary.c_str());
    std::fflush(out_);
  }

  const ScanOptions& options_;
  std::FILE* out_;
  std::FILE* err_;
  ScanProgress progress_;
  bool step_by_step_;
  CatalogueIndex index_;
  ScannedImages scanned_;
  std::optional<index::IndexWriter> writer_;
  std::set<index::ImageKey> seen_;
  std::uint64_t done_ = 0;
  std::array<std::uint64_t, kOutcomeCount> counts_{};
};

}  // namespace

int RunScan(const ScanOptions& options, std::FILE* out, std::FILE* err) {
  try {
    return Scan(options, out, err).Run();
  } catch (const ScanFatal& fatal) {
    if (::isatty(::fileno(out)) == 1) std::fputs("\r\033[K", out);
    std::fflush(out);
    std::fprintf(err, "diskcat-scan: %s\n", text::ShownFileName(fatal.what()).c_str());
    return 2;
  } catch (const index::IndexError& failure) {
    std::fprintf(err, "diskcat-scan: the index %s: %s\n", options.index.value_or("").c_str(), failure.what());
    return 2;
  } catch (const posix::Failure& failure) {  // the signal handlers could not be set
    std::fprintf(err, "diskcat-scan: %s\n", failure.what());
    return 2;
  }
}

}  // namespace diskcat::scan
