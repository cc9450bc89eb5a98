/*
 * Fills an empty slice list with up to three rows of template copies, then leaves them alone while
 * the list has entries. Update does the layout and Clear empties the list, so the first Update
 * after a Clear lays the rows out again with the current settings.
 */
#include "game/building/SlicerPlanted.h"

#include "platform/core/Engine.h"
#include "platform/core/Quaternion.h"
#include "platform/core/Transform.h"

void SlicerPlanted::Describe(TypeBuilder<SlicerPlanted>& t) {
  t.Field("prefabSlice", &SlicerPlanted::prefabSlice)
      .Field("isX", &SlicerPlanted::isX)
      .Field("countSliceX", &SlicerPlanted::countSliceX)
      .Field("offsetX", &SlicerPlanted::offsetX)
      .Field("isY", &SlicerPlanted::isY)
      .Field("countSliceY", &SlicerPlanted::countSliceY)
      .Field("offsetY", &SlicerPlanted::offsetY)
      .Field("isZ", &SlicerPlanted::isZ)
      .Field("countSliceZ", &SlicerPlanted::countSliceZ)
      .Field("offsetZ", &SlicerPlanted::offsetZ)
      .Field("slices", &SlicerPlanted::slices)
      .Method("Clear", &SlicerPlanted::Clear);
}

void SlicerPlanted::Update() {
  // The list doubles as the "done" mark: changed counts or offsets show only after Clear.
  if (!slices.empty()) return;
  if (!prefabSlice) return;  // nothing to copy yet: the designer has not picked a template
  Engine& engine = GetEngine();
  const Vector3 p = transform->GetPosition();
  auto row = [&](bool on, int count, auto positionOf, Vector3 euler) {
    if (!on) return;
    const Quaternion rotation = Quaternion::Euler(euler);
    for (int i = 0; i < count; ++i) {
      GameObject* slice = engine.Instantiate(*prefabSlice, positionOf(static_cast<float>(i)), rotation);
      slice->transform->SetParent(transform, true);
      slices.emplace_back(slice);
    }
  };
  // With offsetX 2 and countSliceX 3 the copies stand at p.x, p.x + 2 and p.x + 4.
  row(
      isX, countSliceX, [&](float i) { return p + Vector3(offsetX * i, 0, 0); }, Vector3(90, -90, 0));
  row(
      isY, countSliceY, [&](float i) { return p + Vector3(3, offsetY * i, 0); }, Vector3(0, 0, 0));
  // This row starts 3 units back: offsetZ 2 gives z offsets -3, -1, 1.
  row(
      isZ, countSliceZ, [&](float i) { return p + Vector3(3, 0, offsetZ * i - 3); }, Vector3(90, 0, 0));
}

void SlicerPlanted::Clear() {
  Engine& engine = GetEngine();
  // A slice may already have been destroyed elsewhere, which leaves an empty reference to skip.
  for (auto& slice : slices)
    if (slice) engine.DestroyImmediate(slice.Get());
  slices.clear();
}
