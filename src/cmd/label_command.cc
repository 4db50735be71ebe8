#include "cmd/label_command.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "posix/failure.h"
#include "posix/signals.h"
#include "posix/write_all.h"
#include "text/code_page_437.h"
#include "console/console_requests.h"

#include "cmd/dos_line_input.h"
#include "cmd/dos_messages.h"
#include "cmd/drive_letter.h"
#include "drive/drive_a.h"
#include "drive/drive_error.h"
#include "drive/fat/label_writer.h"
#include "drive/fat/root_directory.h"
#include "cmd/key_sources.h"
#include "drive/fat/label_rules.h"
#include "listing/listing_format.h"

namespace diskcat::cmd {
namespace {

constexpr const char* kLabelQuestion = "Volume label (11 characters, ENTER for none)? ";
constexpr const char* kDeleteQuestion = "Delete current volume label (Y/N)? ";

// What the operator decided: a label to write ("" deletes), or nothing to do.
using Decision = std::optional<std::string>;

class EchoTo : public LineEcho {
 public:
  explicit EchoTo(int fd) : fd_(fd) {}
  void Typed(char c) override { Emit(fd_, ForDisplay(fd_, std::string_view(&c, 1))); }
  void Control(std::string_view bytes) override { Emit(fd_, bytes); }

 private:
  int fd_;
};

// The questions of one command, answered with DOS line input.
class Answers {
 public:
  explicit Answers(const CommandIo& io) : io_(io), keys_(KeysFor(io.in)), echo_(io.out), input_(*keys_, echo_) {}
  std::optional<std::string> Ask(const char* question) {
    Emit(io_.out, question);
    return input_.ReadLine();
  }

 private:
  const CommandIo& io_;
  std::unique_ptr<KeySource> keys_;
  EchoTo echo_;
  DosLineInput input_;
};

// The message for a label that cannot be written as typed, or nothing when it can.
std::optional<std::string> LabelRefusal(const std::variant<std::string, fat::LabelProblem>& checked) {
  if (const auto* problem = std::get_if<fat::LabelProblem>(&checked)) return fat::LabelProblemMessage(*problem);
  return std::nullopt;
}

Decision AskDelete(Answers& answers) {
  for (;;) {
    const std::optional<std::string> answer = answers.Ask(kDeleteQuestion);
    if (!answer) return std::nullopt;
    const std::size_t first = answer->find_first_not_of(' ');
    const char key = first == std::string::npos ? '\0' : (*answer)[first];
    if (key == 'y' || key == 'Y') return std::string();
    if (key == 'n' || key == 'N') return std::nullopt;
  }
}

Decision AskLabel(const CommandIo& io, bool labelled) {
  Answers answers(io);
  for (;;) {
    const std::optional<std::string> answer = answers.Ask(kLabelQuestion);
    if (!answer) return std::nullopt;
    const auto checked = fat::CheckLabel(*answer);
    if (const auto refusal = LabelRefusal(checked)) {
      SayLine(io.out, *refusal);
      continue;
    }
    const std::string& label = std::get<std::string>(checked);
    if (!label.empty()) return label;
    return labelled ? AskDelete(answers) : std::nullopt;
  }
}

// A label typed on a Linux command line is UTF-8; on the cataloguer's console it is already code
// page 437. Nothing when a character has no code page 437 code; `refused` then shows it.
std::optional<std::string> InCodePage(const std::string& text, std::string& refused) {
  if (std::getenv("DISKCAT_CONSOLE") != nullptr) return text;
  std::string label;
  for (std::size_t at = 0; at < text.size();) {
    const std::optional<text::Utf8Character> character = text::DecodeUtf8(std::string_view(text).substr(at));
    // ASCII stays as it is, control characters too: the label rules have their own message for those.
    const std::optional<std::uint8_t> byte = !character             ? std::nullopt
                                             : character->length == 1 ? std::optional<std::uint8_t>(text[at])
                                                                      : text::Cp437FromUnicode(character->code_point);
    if (!byte) {
      char shown[8];
      std::snprintf(shown, sizeof shown, "\\x%02X", static_cast<unsigned>(static_cast<std::uint8_t>(text[at])));
      refused = character ? text.substr(at, character->length) : std::string(shown);
      return std::nullopt;
    }
    label += static_cast<char>(*byte);
    at += character->length;
  }
  return label;
}

// A label given on the command line is written without asking; a bad one is refused.
Decision GivenLabel(const std::string& given, const CommandIo& io) {
  std::string refused;
  const std::optional<std::string> text = InCodePage(given, refused);
  if (!text) {
    Emit(io.out, "Character not supported in volume label - " + refused + "\r\n");
    return std::nullopt;
  }
  const auto checked = fat::CheckLabel(*text);
  if (const auto refusal = LabelRefusal(checked)) {
    SayLine(io.out, *refusal);
    return std::nullopt;
  }
  return std::get<std::string>(checked);
}

// The drive and the label, if any, as written after the command word.
std::optional<std::string> LabelText(const std::vector<std::string>& args, bool& bad_drive) {
  std::string text;
  for (std::size_t i = 0; i < args.size(); ++i) text += (i ? " " : "") + args[i];
  bad_drive = text.size() >= 2 && text[1] == ':' && text[0] != 'a' && text[0] != 'A';
  const std::string rest = text.size() >= 2 && text[1] == ':' ? text.substr(2) : text;
  const std::size_t start = rest.find_first_not_of(' ');
  if (start == std::string::npos) return std::nullopt;
  return rest.substr(start);
}

// On the cataloguer's console, the label about to be written is told first: when the diskette
// cannot take it, the cataloguer goes on with the name typed.
void TellCataloguer(const std::string& label) {
  if (const std::optional<int> fd = CataloguerRequestFd()) posix::WriteAll(*fd, console::LabelTriedMessage(label));
}

// Writes `label` ("" removes it) through a medium opened for writing. The cause when it failed.
std::optional<std::string> WriteLabel(const std::string& drive_path, const std::string& label) {
  try {
    // The root entry and the boot sector are written together or an ending signal waits until
    // both are.
    const posix::HeldSignals hold;
    const std::unique_ptr<drive::Medium> medium = drive::OpenDrive(drive_path, drive::DriveMode::kReadWrite);
    fat::WriteVolumeLabel(*medium, label, fat::DosTimestampOf(std::time(nullptr)));
  } catch (const drive::DriveError& error) {
    return error.what();
  } catch (const fat::RootDirectoryFull& error) {
    return error.what();
  } catch (const posix::Failure& failure) {
    return MessageForErrno(failure.error().code());
  }
  return std::nullopt;
}

}  // namespace

int RunLabel(const std::vector<std::string>& args, const CommandIo& io) {
  bool bad_drive = false;
  const std::optional<std::string> given = LabelText(args, bad_drive);
  if (bad_drive) {
    SayLine(io.err, kInvalidDrive);
    return 1;
  }
  const std::string drive_path = drive::DriveAPath();
  fat::VolumeDirectory volume;
  try {
    volume = fat::ReadVolumeDirectory(*drive::OpenDrive(drive_path));
  } catch (const drive::DriveError& error) {
    SayLine(io.err, error.what());
    return 1;
  }
  SayLine(io.out, listing::VolumeLine(volume.label));
  if (volume.serial) SayLine(io.out, listing::SerialLine(*volume.serial));
  const Decision decision = given ? GivenLabel(*given, io) : AskLabel(io, volume.label.has_value());
  if (!decision) return given ? 1 : 0;
  TellCataloguer(*decision);
  if (const auto failure = WriteLabel(drive_path, *decision)) {
    SayLine(io.err, *failure);
    return 1;
  }
  return 0;
}

}  // namespace diskcat::cmd
