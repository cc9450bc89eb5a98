#pragma once
#include <optional>
#include <string>
#include <vector>

/// Everything `brickyard` accepts on its command line (see --help and README.md).
struct CommandLine {
  struct AxesAt {
    double time;       ///< game time from which the axes apply [s]
    float horizontal;  ///< [-1, 1]
    float vertical;    ///< [-1, 1]
  };

  bool headless = false;
  bool autoplay = false;
  bool showHelp = false;
  bool showVersion = false;
  bool verbose = false;  ///< debug log lines on standard error in release builds too
  std::string scene;     ///< scene file to run instead of "Level1"
  std::optional<double> runSeconds;
  std::string dumpFile;
  std::vector<double> tapTimes;
  std::vector<AxesAt> axes;
  std::optional<int> levels;
  std::optional<uint64_t> seed;
  std::string dataDir;
  std::optional<double> maxSeconds;
  std::optional<int> firstTemplate;  ///< --template: stored building template index before level 1
  std::string screenshot;
  std::optional<int> frames;
  std::optional<int> msaa;     ///< --msaa: 0, 2, 4, 8 or MsaaSetting::kAuto; unset: the settings decide
  bool sweepRecord = false;    ///< each level's line carries the sweep's extra fields
  bool colourSymbols = false;  ///< symbols on for this run, whatever the settings say
  bool showSettings = false;   ///< the settings panel open from the start
  std::string subcommand;      ///< e.g. "analytics"
  std::vector<std::string> subcommandArgs;

  /// Parses argv; on a bad option returns nullopt and sets `error`.
  static std::optional<CommandLine> Parse(int argc, char** argv, std::string& error);
  static const char* HelpText();
};
