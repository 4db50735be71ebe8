/*
 * Prepares the arrays exec wants: EnvironmentWith builds the strings, and ExecPointers borrows
 * pointers into such a list.
 */
#include "posix/exec_vectors.h"

extern char** environ;

namespace diskcat::posix {

std::vector<char*> ExecPointers(const std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  pointers.reserve(strings.size() + 1);
  // exec never writes through them; its prototype only predates const.
  for (const std::string& s : strings) pointers.push_back(const_cast<char*>(s.c_str()));
  pointers.push_back(nullptr);
  return pointers;
}

std::vector<std::string> EnvironmentWith(const std::map<std::string, std::string>& overrides) {
  std::vector<std::string> env;
  for (char** var = environ; *var != nullptr; ++var) {
    const std::string entry = *var;
    // An overridden name is dropped here and added once below, so PATH=/bin with PATH overridden
    // leaves a single PATH. An entry without = is compared whole.
    if (overrides.count(entry.substr(0, entry.find('='))) == 0) env.push_back(entry);
  }
  for (const auto& [name, value] : overrides) env.push_back(name + "=" + value);
  return env;
}

}  // namespace diskcat::posix
