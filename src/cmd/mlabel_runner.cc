#include "cmd/mlabel_runner.h"

#include <map>
#include <vector>

#include "cmd/child_run.h"
#include "cmd/cp437_locale.h"
#include "services/exec_vectors.h"

namespace diskcat::cmd {
namespace {

// Bytes that mlabel turns into others even in code page 437: "^" it takes for a forbidden
// character, and these letters it capitalises into another byte or into "_".
constexpr std::string_view kChangedByMlabel = "^\x9F\xE0\xE3\xE5\xE6\xE7\xEB\xED\xEE";

std::vector<std::string> LabelArguments(const std::string& drive_path, const std::string& label) {
  if (label.empty()) return {"mlabel", "-i", drive_path, "-c", "::"};
  return {"mlabel", "-i", drive_path, "::" + label};
}

bool IsAscii(const std::string& label) {
  for (char c : label) {
    if (static_cast<unsigned char>(c) > 127) return false;
  }
  return true;
}

// mtools refuses images whose geometry it cannot match to a drive unless told not to check. It
// writes names in its DOS code page, 437 here, converted from the character set of its locale:
// the C locale for ASCII, else the code page 437 locale made for it.
std::vector<std::string> LabelEnvironment(const Cp437Locale* locale) {
  std::map<std::string, std::string> settings{{"MTOOLS_SKIP_CHECK", "1"}, {"DEFAULT_CODEPAGE", "437"}, {"LC_ALL", "C"}};
  if (locale != nullptr) {
    settings["LOCPATH"] = locale->directory();
    settings["LC_ALL"] = Cp437Locale::kName;
  }
  return EnvironmentWith(settings);
}

}  // namespace

std::optional<char> FirstCharacterMlabelChanges(const std::string& label) {
  for (char c : label) {
    if (kChangedByMlabel.find(c) != std::string_view::npos) return c;
  }
  return std::nullopt;
}

std::optional<std::string> WriteVolumeLabel(const std::string& drive_path, const std::string& label) {
  Cp437Locale locale;
  const bool ascii = IsAscii(label);
  if (!ascii) {
    if (auto problem = locale.Make()) return problem;
  }
  const ChildOutcome outcome = RunChild(LabelArguments(drive_path, label), LabelEnvironment(ascii ? nullptr : &locale));
  if (outcome.succeeded) return std::nullopt;
  return outcome.cause;
}

}  // namespace diskcat::cmd
