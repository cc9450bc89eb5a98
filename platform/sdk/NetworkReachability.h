#pragma once
#include <optional>

/// Whether the device can reach a network at all: some interface other than loopback is up and has
/// an address. Says nothing about whether a particular server answers.
class NetworkReachability {
 public:
  /// The forced value if one is set, else the interfaces' state (asked anew on every call).
  static bool IsReachable();
  /// Forces the answer (tests, the ads settings' "reachability"); nullopt goes back to asking the
  /// interfaces.
  static void Force(std::optional<bool> value) { forced = value; }
  static std::optional<bool> Forced() { return forced; }

 private:
  static inline std::optional<bool> forced;
};
