#pragma once
#include <memory>
#include <vector>

#include "game/building/BuildBlock.h"
#include "platform/core/Color.h"
#include "platform/core/Component.h"
#include "platform/core/Coroutine.h"
#include "platform/core/Material.h"
#include "platform/core/Object.h"
#include "platform/core/Reflection.h"

class Brick;
class PlayerInventory;

/// A build site: a placed building template whose hidden child blocks are the slots that
/// delivered bricks fly into, lowest slot first.
class Build : public Component {
  BY_COMPONENT("Build")

 public:
  Color _color;                         ///< owner's colour, set by level start-up
  std::vector<BuildBlock> buildBlocks;  ///< slots in fill order (made by Fill on the template)
  Ref<Transform> pointDropBlock;        ///< drop point used with dropIsPoint
  std::vector<Ref<Brick>> bricks;       ///< bricks of the most recent delivery
  std::vector<Ref<GameObject>> blocks;  ///< what Destructible blows apart
  int indexBrick = 0;                   ///< next free slot; only grows
  bool dropIsDown = false;              ///< drop the bricks where they are and wait 0.5 s first
  bool dropIsPoint = false;             ///< throw the bricks one by one to pointDropBlock first
  bool isPhysics = false;               ///< with dropIsDown: dropped bricks fall as bodies
  bool isVisibleMeshesMod = false;      ///< a filled slot shows the template's block, recoloured
  bool isFx = false;                    ///< template flag; nothing reads it

  /// Sets aside room for what showing every slot adds in play (see Physics::ReserveBodies), once
  /// the scene has loaded (what the load makes afterwards would take it first).
  void Start() override;
  /// Delivery: a character of the site's colour hands over its stack.
  void OnTriggerEnter(Collider& other) override;

  /// Tops the building up by up to `count` blocks in the character's material, without credit.
  void AutoBuild(int count, PlayerInventory* playerInventory);
  void AutoBuild(int count, const Ref<PlayerInventory>& playerInventory) {
    AutoBuild(count, playerInventory.Get());
  }
  /// Blows the blocks in `blocks` apart and spawns the explosion effect.
  void Destructible();
  /// True when `color` equals the owner's colour.
  bool CheckColor(Color color) const;

  /// Delivery sequence: optional drop, credit every brick, fly them into the next free slots.
  Coroutine Builder(PlayerInventory* playerInventory);
  /// Shows slot `slot` (recoloured) once the flight into it ends; shrinks away the delivered brick `gm`.
  Coroutine VisibleMesh(float delay, Ref<GameObject> gm, int slot, std::shared_ptr<Material> mat);

  /// Authoring: rebuilds buildBlocks from the active child blocks, lowest first, and hides them.
  void Fill();

  /// Number of block slots.
  int SlotCount() const { return static_cast<int>(buildBlocks.size()); }

  static void Describe(TypeBuilder<Build>& t);

  static constexpr float kFlightTime = 0.5f;     ///< brick flight into a slot [s]
  static constexpr float kFlightSpacing = 0.1f;  ///< between two flights [s]
  static constexpr float kThrowTime = 0.1f;      ///< throw to the drop point [s]
  static constexpr float kShrinkTime = 0.25f;    ///< delivered brick shrinking in visible-mesh mode [s]
};
