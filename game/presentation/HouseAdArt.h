#pragma once

class DrawList;
class Engine;
struct ScreenLayout;

/// The look of the game's own house advertisements: the banner along the bottom edge and the
/// full-screen card with its close button or countdown. They advertise the game itself, one of
/// three pieces chosen by the stored level number: a landmark to build, the level that comes next
/// and the colour symbols. Notes the tappable areas in the layout.
class HouseAdArt {
 public:
  enum class Piece { Landmark, NextLevel, ColourSymbols };
  static constexpr int kPieces = 3;

  static void Add(Engine& engine, DrawList& list, ScreenLayout& layout);
  /// The piece the full-screen card shows at stored level `level`; the banner shows the one after.
  static Piece PieceFor(int level);
};
