/*
 * Names the progression states and keeps a non-owning pointer to the installed instance.
 */
#include "platform/sdk/ProgressionAnalytics.h"

const char* ProgressionStatusName(ProgressionStatus status) {
  switch (status) {
    case ProgressionStatus::Start:
      return "start";
    case ProgressionStatus::Complete:
      return "complete";
    case ProgressionStatus::Fail:
      return "fail";
  }
  // Reached only by a value outside the enum.
  return "start";
}

ProgressionAnalytics::~ProgressionAnalytics() {
  // Another instance may have been installed since; that one must stay.
  if (instance == this) instance = nullptr;
}

ProgressionAnalytics* ProgressionAnalytics::Instance() {
  return instance;
}

void ProgressionAnalytics::SetInstance(ProgressionAnalytics* value) {
  instance = value;
}
