#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "app/sweep/SweepOptions.h"

/// The command lines of a sweep: what a worker runs for a seed, and the plain command a designer
/// types to watch a stalled or crashed level again.
class WorkerCommand {
 public:
  /// `executable`: the absolute path of this program, for the reproducing commands.
  WorkerCommand(const SweepOptions& o, std::string program) : options(o), executable(std::move(program)) {}

  /// Arguments (after the program name) of the worker for `seed`, with its own data folder.
  std::vector<std::string> WorkerArgs(std::uint64_t seed, const std::string& dataDir) const;
  /// A shell command that replays `seed` up to level `place` in a fresh data folder.
  std::string Reproduce(std::uint64_t seed, int place) const;

  /// `word` quoted for a POSIX shell (unchanged when it needs no quotes).
  static std::string ShellQuote(const std::string& word);

 private:
  SweepOptions options;
  std::string executable;
};
