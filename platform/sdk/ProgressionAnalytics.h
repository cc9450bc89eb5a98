#pragma once
#include <string>

/// Status of a progression event.
enum class ProgressionStatus { Start, Complete, Fail };

/// "start", "complete" or "fail".
const char* ProgressionStatusName(ProgressionStatus status);

/// The progression-analytics SDK as the game uses it: initialise, then report progression events (a
/// status and the name of what progressed). The app owns the instance and installs it; a networked SDK
/// would implement the same two calls.
class ProgressionAnalytics {
 public:
  virtual ~ProgressionAnalytics();

  /// The installed instance, or null when the app has installed none.
  static ProgressionAnalytics* Instance();
  /// Installs the shared instance (null removes it). An instance removes itself when destroyed.
  static void SetInstance(ProgressionAnalytics* instance);

  /// May be called any number of times; every call after the first changes nothing.
  virtual void Initialize() = 0;
  virtual void ReportProgression(ProgressionStatus status, const std::string& name) = 0;

 private:
  static inline ProgressionAnalytics* instance = nullptr;
};
