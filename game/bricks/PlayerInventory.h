#pragma once
#include <memory>
#include <vector>

#include "game/bricks/Brick.h"
#include "platform/core/Color.h"
#include "platform/core/Component.h"
#include "platform/core/Material.h"
#include "platform/core/MeshRenderer.h"
#include "platform/core/Reflection.h"
#include "platform/core/Transform.h"

class Scoreboard;

/// What happened to one character in a level, counted for designers' sweeps; the game never reads it.
struct CharacterTally {
  int pickedUp = 0;    ///< bricks put on the stack
  int dropped = 0;     ///< bricks lost from the stack (knocked down or out of the match)
  int bumps = 0;       ///< collisions with another character
  int knockDowns = 0;  ///< times this character was knocked down
};

/// Makes an object a character of the match: its colour (from its body material), its scoreboard
/// slot, the stack of bricks on its back and its two score counters.
class PlayerInventory : public Component {
  BY_COMPONENT("PlayerInventory")

 public:
  Ref<Transform> _bricksTowerTransform;  ///< anchor of the stack on the character's back
  Ref<MeshRenderer> _playerRenderer;     ///< body renderer; its material gives the colour
  ::Color _color;                        ///< read once before the first frame
  std::vector<Ref<Brick>> _bricks;       ///< carried stack, bottom first
  int playerId = 0;                      ///< scoreboard slot; 0 is the player's character
  int countBricks = 0;                   ///< bricks delivered this level; only grows
  int numBuildBlock = 0;                 ///< score towards the current round's target
  CharacterTally tally;                  ///< counters only; not level data

  ::Color Color() const { return _color; }

  /// Init, then subscribes to the scoreboard's two events.
  void Start() override;
  /// Unsubscribes from the scoreboard's events.
  void OnDisable() override;

  /// Reads the colour from the body material and writes its dim colour there.
  void Init();
  /// Material of the body renderer (null without one).
  std::shared_ptr<Material> GetMaterial() const;
  /// Puts `brick` on top of the stack, kBrickHeight above the one below (along world up).
  void AddBrick(Brick* brick);
  void AddBrick(const Ref<Brick>& brick) { AddBrick(brick.Get()); }
  /// Takes the top brick off the stack (parent and position unchanged); null when empty.
  Brick* RemoveBrick();
  /// Hands the whole stack over (bottom first) and empties it; the bricks stay on the anchor.
  std::vector<Ref<Brick>> GetBrick();
  /// The same into `out` (replaced); both lists keep their storage for the next stack.
  void HandOverBricks(std::vector<Ref<Brick>>& out);
  /// Counts one delivered brick: the scoreboard hears the new score before countBricks grows.
  void Build();
  /// Knocked down: the controller's fall step, then the stack drops loose and neutral.
  void Fail();
  /// Out of the match: off the scoreboard, field bricks of this colour removed, stack dropped.
  void Lose();
  /// Scoreboard's next-round event: carries the surplus over the ended round's target.
  void NextRound();
  /// Scoreboard's update event: reports the score against the new target.
  void UpdateSlider();

  static constexpr float kBrickHeight = 0.388f;  ///< stack spacing along world up [units]
  static constexpr int kStackRoom = 64;          ///< bricks a stack holds without growing its storage

  static void Describe(TypeBuilder<PlayerInventory>& t) {
    t.Field("_bricksTowerTransform", &PlayerInventory::_bricksTowerTransform)
        .Field("_playerRenderer", &PlayerInventory::_playerRenderer)
        .Field("_color", &PlayerInventory::_color)
        .Field("_bricks", &PlayerInventory::_bricks)
        .Field("playerId", &PlayerInventory::playerId)
        .Field("countBricks", &PlayerInventory::countBricks)
        .Field("numBuildBlock", &PlayerInventory::numBuildBlock);
  }

 private:
  /// Drops every carried brick loose and neutral with the field's pick-up listener attached.
  void DropBricks(bool settle);
  Ref<Scoreboard> subscribedTo;
};
