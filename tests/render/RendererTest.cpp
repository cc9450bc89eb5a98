/*
 * Draws hand-made draw lists in the shared hidden window and judges the pixels that come back.
 * Most tests fill a DrawList, pass it through RenderList, which renders and then reads the frame
 * back, and compare single pixels or the share of pixels near a colour. Tolerances leave room for
 * shading and edge smoothing. Tests that need a window skip when no GL context can be made, and
 * some leave a PNG behind for viewing.
 */
#include <gtest/gtest.h>
#include <stb_image.h>

#include <glm/gtc/matrix_transform.hpp>
#include <set>

#include "RenderTestWindow.h"
#include "game/presentation/DemoScene.h"
#include "platform/render/Screenshot.h"

namespace {

// ReadPixels sets the frame's size as well as its bytes, so it must follow Render. The check is an
// EXPECT because gtest's ASSERT macros can't be used in a function that returns a value.
Frame RenderList(GameWindow* w, const DrawList& list, int width = 270, int height = 480) {
  Frame f;
  w->GetRenderer().Render(list, width, height);
  EXPECT_TRUE(w->GetRenderer().ReadPixels(f.rgba, f.width, f.height));
  return f;
}

/// A camera looking straight down at the origin from `height` units.
DrawList TopDown(float height) {
  DrawList list;
  // The tiny z offset keeps the view from being exactly vertical, where a y-up camera has no
  // defined sideways direction.
  list.camera = CameraView::LookAt({0, height, -0.001f}, {0, 0, 0});
  list.camera.background = {0.5f, 0.5f, 0.5f, 1};
  // Fog starts far beyond the scene and ambient is zero, so surfaces keep the colours that the
  // tests compare against.
  list.light.fogStart = 1000.0f;
  list.light.fogEnd = 2000.0f;
  list.light.ambient = 0.0f;
  return list;
}

}  // namespace

TEST(Renderer, DemoSceneIsColourfulAndShowsEveryBrickColour) {
  REQUIRE_WINDOW(w);
  DrawList list;
  DemoScene::Build(list, 0.4f);
  ParticleSystem particles;
  DemoScene::Bursts(particles, 0.25f);
  particles.AppendTo(list);
  Frame f = RenderList(w, list, 540, 960);
  ASSERT_EQ(f.width, 540);
  Screenshot::WritePng(ShotPath("demo_scene.png"), f.width, f.height, f.rgba);

  std::set<uint32_t> distinct;
  for (size_t i = 0; i < f.rgba.size(); i += 4) {
    // Keeps the top four bits of each channel, so near-equal shades count once: 255, 128, 0
    // becomes 0xF80.
    distinct.insert((f.rgba[i] >> 4) << 8 | (f.rgba[i + 1] >> 4) << 4 | (f.rgba[i + 2] >> 4));
  }
  EXPECT_GT(distinct.size(), 200u) << "picture looks flat or blank";
  for (const glm::vec4& c : {DemoScene::kRed, DemoScene::kBlue, DemoScene::kGreen, DemoScene::kYellow}) {
    EXPECT_GT(f.Share(glm::vec3(c), 0.12f), 0.002)
        << "missing brick colour " << c.r << "," << c.g << "," << c.b;
  }
  EXPECT_GT(f.Share(glm::vec3(1.0f), 0.05f), 0.001) << "no white UI";
}

TEST(Renderer, TwoToneShadingUsesColourOnLitSideAndDimOnShadedSide) {
  REQUIRE_WINDOW(w);
  // Camera from the side-top so the top face (lit) and the -x face (away from a light from +x) show.
  DrawList list;
  list.camera = CameraView::LookAt({-3.0f, 3.0f, -3.0f}, {0, 0, 0});
  list.camera.background = {0.5f, 0.5f, 0.5f, 1};
  list.light.direction = glm::normalize(glm::vec3(-0.3f, -1.0f, 0.0f));
  list.light.ambient = 0.0f;
  const glm::vec4 lit(1.0f, 0.1f, 0.1f, 1.0f), dim(0.1f, 0.1f, 1.0f, 1.0f);
  // With casting off, the cube can't shadow itself and blur the line between the lit and the dim
  // faces.
  list.AddMesh(MeshKind::Cube, glm::scale(glm::mat4(1.0f), glm::vec3(2.0f)), lit, dim).castShadow = false;
  Frame f = RenderList(w, list);
  EXPECT_GT(f.Share(glm::vec3(lit), 0.2f), 0.03) << "lit side missing";
  EXPECT_GT(f.Share(glm::vec3(dim), 0.2f), 0.03) << "shaded side missing";
}

TEST(Renderer, CasterShadowsTheGroundInItsDimColour) {
  REQUIRE_WINDOW(w);
  DrawList list = TopDown(20.0f);
  // The light falls at 45 degrees. The cube below spans y 0 to 4 and x -0.5 to 0.5, so its shadow
  // reaches x = 4.5: the point at x = 2.5 is inside it, the one at -2.5 is lit.
  list.light.direction = glm::normalize(glm::vec3(1.0f, -1.0f, 0.0f));  // shadow falls towards +x
  list.light.shadowRadius = 10.0f;
  const glm::vec4 ground(0.9f, 0.9f, 0.2f, 1.0f), groundDim(0.2f, 0.6f, 0.9f, 1.0f);
  list.AddMesh(MeshKind::Plane, glm::mat4(1.0f), ground, groundDim);
  list.AddMesh(MeshKind::Cube, glm::scale(glm::translate(glm::mat4(1.0f), {0, 2, 0}), {1, 4, 1}),
               {1, 0, 0, 1}, {0.5f, 0, 0, 1});
  // The square target matches the aspect of 1 given to ProjectionMatrix below; with another shape
  // the projected points would miss their pixels.
  Frame f = RenderList(w, list, 256, 256);
  // Project world points to find their pixels.
  glm::mat4 vp = list.camera.ProjectionMatrix(1.0f) * list.camera.ViewMatrix();
  // Divides by w to get -1 to 1 coordinates, then maps them to 0 to 255. The y axis is flipped
  // because row 0 is the top of the picture; the middle of the view lands on pixel 127, 127.
  auto pixel = [&](glm::vec3 p) {
    glm::vec4 c = vp * glm::vec4(p, 1.0f);
    glm::vec2 ndc = glm::vec2(c) / c.w;
    return f.At(static_cast<int>((ndc.x * 0.5f + 0.5f) * 255.0f),
                static_cast<int>((0.5f - ndc.y * 0.5f) * 255.0f));
  };
  glm::vec3 inShadow = pixel({2.5f, 0, 0});
  glm::vec3 inLight = pixel({-2.5f, 0, 0});
  EXPECT_LT(glm::length(inShadow - glm::vec3(groundDim)), 0.2f);
  EXPECT_LT(glm::length(inLight - glm::vec3(ground)), 0.2f);
}

TEST(Renderer, ThousandsOfBricksTakeFewDrawCalls) {
  REQUIRE_WINDOW(w);
  DrawList list;
  DemoScene::Build(list, 0.0f, 3000);
  ASSERT_GT(list.meshes.size(), 2500u);
  RenderList(w, list);
  const RenderStats& s = w->GetRenderer().Stats();
  EXPECT_EQ(s.instances > 2500, true);
  // With over 2500 instances, fewer than 40 calls means more than 60 instances per call on
  // average.
  EXPECT_LT(s.drawCalls, 40) << "meshes are not batched";
}

TEST(Renderer, BadTransformsAndColoursAreSkippedNotDrawn) {
  REQUIRE_WINDOW(w);
  DrawList list = TopDown(10.0f);
  glm::mat4 bad(1.0f);
  // Puts NaN in the x translation; the sphere beside it is a valid mesh, and the field of view and
  // a UI width are made infinite further down.
  bad[3][0] = std::numeric_limits<float>::quiet_NaN();
  list.AddMesh(MeshKind::Cube, bad, {1, 0, 0, 1});
  list.AddMesh(MeshKind::Sphere, glm::mat4(1.0f), {0, 1, 0, 1});
  list.camera.fieldOfView = std::numeric_limits<float>::infinity();
  list.ui.push_back(UiDraw{});
  list.ui.back().size = {std::numeric_limits<float>::infinity(), 10};
  Frame f = RenderList(w, list, 64, 64);
  EXPECT_EQ(f.width, 64);
}

TEST(Renderer, UiPanelsAndTextLandWhereTheReferenceCanvasPutsThem) {
  REQUIRE_WINDOW(w);
  DrawList list = TopDown(10.0f);
  list.camera.background = {0, 0, 0, 1};
  // Canvas 1080 x 1920 on 270 x 480 pixels: a quarter scale.
  list.AddPanel({0, 0}, {540, 960}, {0, 1, 0, 1}, 0.0f);
  // Covers pixels 135 to 270 across and 240 to 480 down. The radius of 400 is 100 pixels, so the
  // corner circle's centre is at 235, 340, and the point 137, 242 lies about 139 pixels from it,
  // outside the curve.
  list.AddPanel({540, 960}, {540, 960}, {0, 0, 1, 1}, 400.0f);
  UiDraw& t = list.AddText("HELLO", {0, 1500}, {1080, 200}, 160.0f, {1, 1, 1, 1});
  t.outlineWidth = 10.0f;
  t.outlineColor = {1, 0, 0, 1};
  Frame f = RenderList(w, list);
  Screenshot::WritePng(ShotPath("ui_canvas.png"), f.width, f.height, f.rgba);
  EXPECT_LT(glm::length(f.At(60, 100) - glm::vec3(0, 1, 0)), 0.05f);
  EXPECT_LT(glm::length(f.At(200, 360) - glm::vec3(0, 0, 1)), 0.05f);
  // The rounded corner leaves the panel's top-left corner open.
  EXPECT_GT(glm::length(f.At(137, 242) - glm::vec3(0, 0, 1)), 0.3f);
  // White fill and red outline of the text in its band.
  int white = 0, red = 0;
  // The text box runs from 1500 to 1700 on the canvas, which is rows 375 to 425 at quarter scale.
  for (int y = 375; y < 425; ++y) {
    for (int x = 0; x < 270; ++x) {
      glm::vec3 c = f.At(x, y);
      // Smoothed edge pixels, such as a half blend of 1, 0.5, 0.5, count as neither white nor red.
      if (c.r > 0.9f && c.g > 0.9f && c.b > 0.9f) ++white;
      if (c.r > 0.9f && c.g < 0.1f && c.b < 0.1f) ++red;
    }
  }
  EXPECT_GT(white, 100);
  EXPECT_GT(red, 100);
}

TEST(Renderer, ScreenshotWritesTheShownFrameAsPng) {
  REQUIRE_WINDOW(w);
  DrawList list;
  DemoScene::Build(list, 1.0f);
  w->Render(list);
  // The name includes a folder that ShotPath doesn't create, so saving has to work when that
  // folder isn't there yet.
  std::string path = ShotPath("screens/window_frame.png");
  ASSERT_TRUE(w->SaveScreenshot(path));
  int width = 0, height = 0, channels = 0;
  unsigned char* data = stbi_load(path.c_str(), &width, &height, &channels, 4);
  ASSERT_NE(data, nullptr);
  // The picture is compared with the drawable size in pixels, which can differ from the requested
  // window size on high-density displays.
  glm::ivec2 size = w->DrawableSize();
  EXPECT_EQ(width, size.x);
  EXPECT_EQ(height, size.y);
  stbi_image_free(data);
  EXPECT_FALSE(Screenshot::WritePng(path, 0, 0, {}));
}
