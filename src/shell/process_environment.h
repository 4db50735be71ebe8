#pragma once
// The environment the cataloguer was started with.

#include <optional>
#include <string>

#include "console/platform.h"

namespace diskcat::shell {

class ProcessEnvironment : public console::Environment {
 public:
  // Names are exact: COMSPEC is not comspec.
  std::optional<std::string> Get(const std::string& name) override;
};

}  // namespace diskcat::shell
