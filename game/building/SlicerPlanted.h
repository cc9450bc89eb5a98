#pragma once
#include <memory>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/core/Object.h"
#include "platform/core/Reflection.h"
#include "platform/core/Template.h"

/// Authoring part: lays out rows of slice objects along world x, y and z from its own position
/// whenever its list of slices is empty (in the editor and in play).
class SlicerPlanted : public Component {
  BY_COMPONENT("SlicerPlanted")

 public:
  std::shared_ptr<Template> prefabSlice;
  bool isX = false;
  int countSliceX = 0;
  float offsetX = 0;  ///< spacing of the x row [units]
  bool isY = false;
  int countSliceY = 0;
  float offsetY = 0;  ///< [units]
  bool isZ = false;
  int countSliceZ = 0;
  float offsetZ = 0;                    ///< [units]
  std::vector<Ref<GameObject>> slices;  ///< created slices, in creation order

  /// The layout step.
  void Update() override;
  /// Editor command: destroys every slice at once and empties the list.
  void Clear();

  static void Describe(TypeBuilder<SlicerPlanted>& t);
};
