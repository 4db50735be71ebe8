#include "dialogue/fake_interpreter.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <utility>

namespace diskcat::testing {
namespace {

namespace fs = std::filesystem;

std::string ReadAll(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteAll(const std::string& name, const std::string& bytes, bool append = false) {
  std::ofstream out(name, std::ios::binary | (append ? std::ios::app : std::ios::trunc));
  out << bytes;
}

class FinishedChild : public ChildProcess {
 public:
  explicit FinishedChild(std::string output) : output_(std::move(output)) {}
  std::string ReadOutput(std::chrono::milliseconds) override { return std::exchange(output_, ""); }
  void WriteInput(std::string_view) override {}
  bool Finished() override { return output_.empty(); }

 private:
  std::string output_;
};

}  // namespace

std::string ListingOf(const FakeDiskette& disk) {
  if (disk.raw_listing) return *disk.raw_listing;
  std::ostringstream out;
  out << "\r\n";
  out << (disk.label ? " Volume in drive A is " + *disk.label : std::string(" Volume in drive A has no label")) << "\r\n";
  out << " Volume Serial Number is 2EA0-8AF6\r\n";
  out << " Directory of A:\\\r\n\r\n";
  for (const std::string& entry : disk.entries) out << entry << "\r\n";
  out << "        " << disk.entries.size() << " file(s)              6 bytes\r\n";
  out << "                       1,456,640 bytes free\r\n";
  return out.str();
}

std::unique_ptr<ChildProcess> FakeInterpreter::Start(const std::vector<std::string>& argv, int&) {
  commands.push_back(argv.at(2));
  return std::make_unique<FinishedChild>(Carry(argv.at(2)));
}

std::string FakeInterpreter::Carry(const std::string& command) {
  if (command == "dir A:>dirx.txt") {
    ++listings_;
    if (before_listing) before_listing(listings_);
    if (!disk.readable) {
      WriteAll("dirx.txt", "");
      return "Not ready reading drive A\r\n";
    }
    WriteAll("dirx.txt", ListingOf(disk));
  } else if (command == "copy dirx.txt diry.txt>nul") {
    WriteAll("diry.txt", ReadAll("dirx.txt"));
  } else if (command == "copy dirz.udt + dirx.txt dirz.udt>nul") {
    WriteAll("dirz.udt", ReadAll("dirx.txt"), true);
  } else if (command.rfind("del ", 0) == 0) {
    fs::remove(command.substr(4, command.find('>') - 4));
  } else if (command == "Label A:") {
    if (!typed_labels.empty()) {
      disk.label = typed_labels.front();
      typed_labels.pop_front();
    }
    disk.raw_listing.reset();
  } else if (command == "mode co80") {
    return "\f";
  }
  return "";
}

}  // namespace diskcat::testing
