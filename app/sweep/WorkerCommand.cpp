/*
 * Builds a run in two forms: a raw argument list for a worker and a quoted line for a shell. Both
 * take scene, time limit and template from the same options, so a new flag that shapes play
 * belongs in both.
 */
#include "app/sweep/WorkerCommand.h"

#include <cctype>
#include <charconv>
#include <cstdio>

namespace {
std::string Number(double v) {
  char text[32];
  auto r = std::to_chars(text, text + sizeof text, v);
  return std::string(text, r.ptr);
}
}  // namespace

std::vector<std::string> WorkerCommand::WorkerArgs(std::uint64_t seed, const std::string& dataDir) const {
  std::vector<std::string> args = {"--headless",
                                   "--autoplay",
                                   "--sweep-record",
                                   "--levels",
                                   std::to_string(options.levels),
                                   "--seed",
                                   std::to_string(seed),
                                   "--max-seconds",
                                   Number(options.maxSeconds),
                                   "--data-dir",
                                   dataDir};
  if (!options.scene.empty()) {
    args.push_back("--scene");
    args.push_back(options.scene);
  }
  if (const int first = options.TemplateFor(seed); first >= 0) {
    args.push_back("--template");
    args.push_back(std::to_string(first));
  }
  return args;
}

std::string WorkerCommand::Reproduce(std::uint64_t seed, int place) const {
  // place becomes the level count, so the replay ends there. mktemp stays outside ShellQuote so
  // that the shell expands it at each run.
  std::string cmd = ShellQuote(executable) + " --headless --autoplay --levels " + std::to_string(place) +
                    " --seed " + std::to_string(seed) + " --max-seconds " + Number(options.maxSeconds) +
                    " --data-dir \"$(mktemp -d)\"";
  if (!options.scene.empty()) cmd += " --scene " + ShellQuote(options.scene);
  if (const int first = options.TemplateFor(seed); first >= 0) cmd += " --template " + std::to_string(first);
  return cmd;
}

std::string WorkerCommand::ShellQuote(const std::string& word) {
  // An empty word is not plain: it becomes '', or the argument would vanish.
  bool plain = !word.empty();
  for (char c : word)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '/' || c == '.' || c == '_' || c == '-' ||
          c == '+' || c == ',' || c == ':' || c == '='))
      plain = false;
  if (plain) return word;
  std::string quoted = "'";
  // A quote cannot be escaped inside single quotes, so it's becomes 'it'\''s'.
  for (char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}
