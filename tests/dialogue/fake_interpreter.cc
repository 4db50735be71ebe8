/*
 * Plays the command interpreter for the cataloguer: Start records the command, runs the hook, then
 * carries the command out on the files or applies a scripted outcome, and returns a child holding
 * the output and status. The file changes are complete before the child is returned. Since
 * before_command runs ahead of the outcome lookup, a hook can still decide how its own command
 * ends.
 */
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

std::unique_ptr<console::ChildProcess> FakeInterpreter::Start(const std::vector<std::string>& argv, int&) {
  const std::string& command = argv.at(2);
  commands.push_back(command);
  if (before_command) before_command(command);
  std::optional<std::string> told;
  // Copied now because the label leaves the queue below, before the child is told of it.
  if (command == "Label A:" && !typed_labels.empty()) told = typed_labels.front();
  const auto outcome = outcomes.find(command);
  std::unique_ptr<fakes::FakeChild> child;
  if (outcome == outcomes.end()) {
    std::string output = Carry(command);
    child = std::make_unique<fakes::FakeChild>(output, carried_status_);
  } else {
    const bool carried = outcome->second.status == 0 || outcome->second.carried;
    std::string output = carried ? Carry(command) : Fail(command);
    // Carry removes the label when the command takes effect; a failed run has used up what was
    // typed as well, so it is removed here.
    if (told && !carried) typed_labels.pop_front();
    if (!outcome->second.message.empty()) output += outcome->second.message + "\r\n";
    child = std::make_unique<fakes::FakeChild>(output, outcome->second.status);
  }
  if (told) child->TellsLabel(*told);
  return child;
}

std::string FakeInterpreter::Fail(const std::string& command) {
  const std::size_t redirection = command.find('>');
  // Five characters are compared so that exactly ">nul" at the end is exempt; a failing "dir
  // A:>dirx.txt" leaves an empty dirx.txt.
  if (redirection != std::string::npos && command.compare(redirection, 5, ">nul") != 0) {
    WriteAll(command.substr(redirection + 1), "");
  }
  return "";
}

std::string FakeInterpreter::Carry(const std::string& command) {
  carried_status_ = 0;
  if (command == "dir A:>dirx.txt") {
    ++listings_;
    // The hook comes before the readable check, so a diskette swapped in here is the one that is
    // read.
    if (before_listing) before_listing(listings_);
    if (!disk.readable) {
      WriteAll("dirx.txt", "");
      carried_status_ = 1;
      return "Not ready reading drive A\r\n";
    }
    WriteAll("dirx.txt", ListingOf(disk));
  } else if (command == "copy dirx.txt diry.txt>nul") {
    WriteAll("diry.txt", ReadAll("dirx.txt"));
  } else if (command == "copy dirz.udt + dirx.txt dirz.udt>nul") {
    WriteAll("dirz.udt", ReadAll("dirx.txt"), true);
  } else if (command.rfind("del ", 0) == 0) {
    // Without a redirection find gives npos, and the rest of the line is the name.
    fs::remove(command.substr(4, command.find('>') - 4));
  } else if (command == "Label A:") {
    if (!typed_labels.empty()) {
      disk.label = typed_labels.front();
      typed_labels.pop_front();
    }
    // A raw listing left in place would hide the new label from the next dir.
    disk.raw_listing.reset();
  } else if (command == "mode co80") {
    return "\f";
  }
  // A command text not matched above changes nothing and ends with status 0.
  return "";
}

}  // namespace diskcat::testing
