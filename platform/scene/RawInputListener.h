#pragma once
#include <string>

/// One pointer or key event from the window, free of SDL types so the input layer can take it.
struct RawInputEvent {
  enum class Type { PointerDown, PointerMove, PointerUp, KeyDown, KeyUp };
  Type type = Type::PointerMove;
  int pointerId = 0;                       ///< 0 for the mouse, 1 + finger index for touches
  float x = 0, y = 0;                      ///< drawable pixels, origin top-left
  float normalizedX = 0, normalizedY = 0;  ///< 0..1 across the window, origin top-left
  int button = 0;       ///< mouse button, 1 left, 2 middle, 3 right; 0 for touches and keys
  std::string key;      ///< key name such as "W", "Left", "Space", "Escape"; empty for pointers
  bool repeat = false;  ///< key auto-repeat
  double time = 0;      ///< seconds since the window opened [s]
};

/// Receives the window's raw input, in arrival order, from GameWindow::PollEvents.
class RawInputListener {
 public:
  virtual ~RawInputListener() = default;
  virtual void OnRawInput(const RawInputEvent& event) = 0;
};
