#pragma once

class DrawList;
class Engine;
struct ScreenLayout;

/// The look of the game's own house advertisements: the banner along the bottom edge and the
/// full-screen card with its close button or countdown. Notes the tappable areas in the layout.
class HouseAdArt {
 public:
  static void Add(Engine& engine, DrawList& list, ScreenLayout& layout);
};
