// The palette asset: a malformed file is a SceneFileError, never a crash; a palette that loads
// deals colours and dim colours the way the field and the characters use it.
#include <string>

#include "fuzz/FuzzSupport.h"
#include "game/bricks/ColorsController.h"
#include "game/bricks/ColorsInformation.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/core/Reflection.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool muted = (Log::SetMuted(true), true);
  (void)muted;
  AssetDatabase assets;
  assets.root = BRICKYARD_ASSETS_DIR;  // material paths in the palette resolve to the shipped ones
  std::shared_ptr<ColorsInformation> palette;
  try {
    Json document = AssetDatabase::ParseJson(std::string_view(reinterpret_cast<const char*>(data), size),
                                             "fuzz.palette.json");
    palette = assets.Read<ColorsInformation>(document, "palettes/fuzz.palette.json");
  } catch (const SceneFileError&) {
    return 0;
  }
  FUZZ_CHECK(palette);
  Random random(7);
  for (int i = 0; i < 4; ++i) {
    std::shared_ptr<Material> m = palette->GetRandomColor(random);
    FUZZ_CHECK(palette->materials.empty() == !m);
  }
  ColorsController dealer;
  dealer._colorsInformation = palette;
  dealer.Shuffle(11);
  FUZZ_CHECK(dealer.result.size() == palette->materials.size());
  for (size_t i = 0; i < palette->materials.size() + 2; ++i) {
    Color c = dealer.GetColor(i == 0);
    Material tinted;
    ColorsController::WriteDimColor(&tinted, c);
  }
  if (std::shared_ptr<Material> neutral = dealer.GetDefaultMaterial())
    (void)ColorsController::DimColor(neutral->color);
  return 0;
}
