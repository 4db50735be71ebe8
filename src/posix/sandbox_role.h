#pragma once
// The parts of a program that run in a sandbox (sandbox.h) as processes of their own: each is a
// named role of the program itself, started by executing the program again with the role's name.
//
// A role is one object of static storage, defined beside its body:
//
//   const posix::SandboxRole kFileTypeRole("file-type", RunFileType);
//
// Whoever starts the role names that object, so every program that can start a role links it; and
// every such program calls RunRoleIfRequested first thing in main.

#include <optional>
#include <span>
#include <string>

namespace diskcat::posix {

class SandboxRole {
 public:
  // The role's work, given the arguments its starter passed; returns the exit status.
  using Body = int (*)(std::span<char* const> arguments);

  // Registers the role under `name` for the life of the program; names are unique.
  SandboxRole(const char* name, Body body);
  SandboxRole(const SandboxRole&) = delete;
  SandboxRole& operator=(const SandboxRole&) = delete;

  const char* name() const { return name_; }
  Body body() const { return body_; }
  // What the program's first argument reads when it was started as this role.
  std::string Marker() const;

 private:
  friend std::optional<int> RunRoleIfRequested(int argc, char** argv);
  const char* name_;
  Body body_;
  const SandboxRole* next_;
};

// When this process was started as a role, runs it and returns its exit status (125 for a role this
// program does not hold); otherwise nothing, and main goes on as itself.
std::optional<int> RunRoleIfRequested(int argc, char** argv);

}  // namespace diskcat::posix
