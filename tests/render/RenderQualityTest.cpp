/*
 * Pins down how the renderer's name selects the drawing settings. Software rasterisers are
 * recognised by name, in upper or lower case, and get cheaper values than a GPU. An optional
 * second argument sets the multisample count and leaves the shadow map size alone.
 */
#include <gtest/gtest.h>

#include "platform/render/RenderQuality.h"

TEST(RenderQuality, SoftwareRasterisersAreKnownByName) {
  const struct {
    const char* renderer;
    bool software;
  } cases[] = {
      {"llvmpipe (LLVM 15.0.6, 256 bits)", true},
      {"softpipe", true},
      {"Google SwiftShader", true},
      {"LLVMPIPE", true},
      {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
      {"AMD Radeon RX 6600 (radeonsi, navi23, LLVM 15.0.6, DRM 3.49)", false},  // "LLVM" alone is no sign
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(RenderQuality::IsSoftware(c.renderer), c.software) << c.renderer;
}

TEST(RenderQuality, SoftwareGetsTheCheaperSettingsAndAChoiceOverridesMultisampling) {
  const RenderQuality gpu = RenderQuality::For("NV167");
  const RenderQuality soft = RenderQuality::For("llvmpipe (LLVM 15.0.6, 256 bits)");
  EXPECT_FALSE(gpu.softwareRenderer);
  EXPECT_EQ(gpu.msaaSamples, 4);
  EXPECT_EQ(gpu.debrisShare, 1.0f);
  EXPECT_TRUE(gpu.softShadows);
  EXPECT_TRUE(soft.softwareRenderer);
  EXPECT_EQ(soft.msaaSamples, 0);
  EXPECT_LT(soft.shadowMapSize, gpu.shadowMapSize);
  EXPECT_LT(soft.debrisShare, 1.0f);
  EXPECT_GT(soft.debrisShare, 0.0f);
  EXPECT_FALSE(soft.softShadows);

  // Counts in between drop to the next lower of 0, 2, 4 and 8: 3 gives 2, 1 gives 0 and 16 gives
  // 8, while -7 is raised to 0. Automatic gives 0 here because the renderer is a software one.
  const struct {
    int choice, samples;
  } choices[] = {{0, 0}, {2, 2}, {4, 4}, {8, 8}, {3, 2}, {1, 0}, {16, 8}, {RenderQuality::kAutoMsaa, 0},
                 {-7, 0}};
  for (const auto& c : choices) {
    EXPECT_EQ(RenderQuality::For("llvmpipe", c.choice).msaaSamples, c.samples) << c.choice;
    EXPECT_EQ(RenderQuality::For("llvmpipe", c.choice).shadowMapSize, soft.shadowMapSize)
        << "only multisampling is chosen";
  }
  // An explicit 0 wins over the GPU default of 4, so it must stay distinct from the automatic
  // value.
  EXPECT_EQ(RenderQuality::For("NV167", 0).msaaSamples, 0);
  EXPECT_EQ(RenderQuality::For("NV167", RenderQuality::kAutoMsaa).msaaSamples, 4);
}
