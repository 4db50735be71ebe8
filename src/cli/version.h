#pragma once

namespace diskcat::cli {

// The version all four programs print for --version; the project's version in CMakeLists.txt.
inline constexpr const char* kVersion = DISKCAT_VERSION;

}  // namespace diskcat::cli
