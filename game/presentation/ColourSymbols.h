#pragma once
#include <glm/glm.hpp>
#include <string>

#include "platform/core/Color.h"

class ColorsInformation;
class DrawList;
struct MeshView;

/// The colour-blind aid: each palette colour has a symbol named in the palette asset, drawn dark
/// on the top of bricks (in the field and on the carried stack), on each build plot in front of
/// its site and on the score panels, so that colour is never the only link between a character,
/// its bricks and its building.
class ColourSymbols {
 public:
  enum class Shape { None, Circle, Square, Triangle, Diamond, Cross };

  /// "circle", "square", "triangle", "diamond" or "cross"; anything else is None.
  static Shape Named(const std::string& name);
  /// The symbol of `colour` in `palette` (its default colour included); None when the colour is not
  /// in it or the palette names no symbols.
  static Shape Of(const ColorsInformation* palette, const Color& colour);

  /// The symbol lying on a surface: centre, the surface's unit axes and the symbol's width [units].
  static void AddFlat(DrawList& list, Shape shape, const glm::vec3& centre, const glm::vec3& right,
                      const glm::vec3& up, const glm::vec3& forward, float size);
  /// The symbol as screen UI, centred on `centre` [reference px], `size` wide.
  static void AddScreen(DrawList& list, Shape shape, const glm::vec2& centre, float size,
                        const glm::vec4& colour);

  /// A symbol on the top face of `mesh` when it is a brick (a "brick" mesh on an object with a Brick part).
  static void AddToBrick(const MeshView& mesh, DrawList& list);
  /// A symbol on every build plot of the running level and on every score panel already in `list`.
  static void AddToPlotsAndPanels(DrawList& list);

  static const ColorsInformation* Palette();
};
