/*
 * Keeps the pointer to the installed analytics instance without owning it.
 */
#include "platform/sdk/EventAnalytics.h"

EventAnalytics::~EventAnalytics() {
  // Destroying an instance that is not installed leaves the installed one in place.
  if (instance == this) instance = nullptr;
}

EventAnalytics* EventAnalytics::Instance() {
  return instance;
}

void EventAnalytics::SetInstance(EventAnalytics* value) {
  instance = value;
}
