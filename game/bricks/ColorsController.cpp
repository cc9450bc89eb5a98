#include "game/bricks/ColorsController.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <numeric>

#include "platform/core/Engine.h"
#include "platform/core/Random.h"

namespace {
Color ColorOf(const std::shared_ptr<Material>& m) {
  return m ? m->color : Color();
}

uint64_t MillisecondTicks() {
  using namespace std::chrono;
  return static_cast<uint64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}
}  // namespace

void ColorsController::Awake() {
  Instance = Ref<ColorsController>(this);
  // A run started with a seed replays the same dealing order; otherwise it differs per run.
  uint64_t seed = GetEngine().runSeed != 0 ? GetEngine().runSeed : MillisecondTicks();
  Shuffle(seed);
}

void ColorsController::Shuffle(uint64_t seed) {
  result.clear();
  if (!_colorsInformation) return;
  const auto& materials = _colorsInformation->materials;
  // Its own generator, so the shuffle leaves the shared generator's sequence alone.
  SeededRandom generator(seed);
  std::vector<int> keys;
  keys.reserve(materials.size());
  for (size_t i = 0; i < materials.size(); ++i) keys.push_back(generator.Next());
  std::vector<size_t> order(materials.size());
  std::iota(order.begin(), order.end(), size_t{0});
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return keys[a] < keys[b]; });
  for (size_t i : order) result.push_back(materials[i]);
}

std::shared_ptr<Material> ColorsController::GetDefaultMaterial() const {
  return _colorsInformation ? _colorsInformation->defaultMaterial : nullptr;
}

::Color ColorsController::GetColor(bool isPlayer) {
  ::Color player = _colorsInformation ? ColorOf(_colorsInformation->materialPlayer) : ::Color();
  if (isPlayer) return player;
  if (result.empty()) return ::Color();  // nothing to deal from
  const int n = static_cast<int>(result.size());
  // Past the end the order starts over; keep the counter small enough never to overflow.
  if (index > INT_MAX - 2) index %= n;
  if (ColorOf(result[static_cast<size_t>(index % n)]) == player) index += 1;
  ::Color answer = ColorOf(result[static_cast<size_t>(index % n)]);
  index += 1;
  return answer;
}

::Color ColorsController::DimColor(::Color c) {
  float h = 0, s = 0, v = 0;
  ::Color::RGBToHSV(c, h, s, v);
  return ::Color::HSVToRGB(h, s, v - 0.2f);
}

void ColorsController::WriteDimColor(Material* material, ::Color c) {
  if (material) material->SetColor(kDimProperty, DimColor(c));
}
