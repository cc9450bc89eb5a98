/*
 * Follows a small scene from engine objects to pixels, with a GamePresenter attached. BuildArena
 * creates the objects, the engine runs for a short while so the animator changes state, and
 * SceneRenderer turns the result into a DrawList that the window's renderer draws. The test checks
 * the list first and the picture after, so a failure shows which half went wrong.
 */
#include <gtest/gtest.h>

#include "RenderTestWindow.h"
#include "game/presentation/GamePresenter.h"
#include "platform/animation/Animator.h"
#include "platform/core/Camera.h"
#include "platform/core/Engine.h"
#include "platform/core/MeshRenderer.h"
#include "platform/render/Screenshot.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"

namespace {

const Color kRed{0.95f, 0.2f, 0.25f, 1};
const Color kBlue{0.15f, 0.42f, 0.95f, 1};

GameObject* AddMesh(Engine& e, const char* name, const char* mesh, Color c, Vector3 pos, Vector3 scale) {
  GameObject* o = e.CreateObject(name);
  o->transform->SetPosition(pos);
  o->transform->SetLocalScale(scale);
  MeshRenderer* r = o->AddComponent<MeshRenderer>();
  r->mesh = mesh;
  r->SetMaterial(Material::Create(name, c));
  return o;
}

// The position is in canvas units measured from the bottom left, which is why the panel at y 1700
// ends up near the top.
GameObject* AddUi(Engine& e, Transform* parent, const char* name, Vector2 pos, Vector2 size, Vector2 anchor) {
  GameObject* o = e.CreateObject(name, parent);
  o->transform->SetPosition({pos.x, pos.y, 0});
  RectTransform* rt = o->AddComponent<RectTransform>();
  rt->size = size;
  rt->anchor = anchor;
  return o;
}

/// A small arena: camera, floor, a red brick, a blue character, a canvas with a panel and a text.
void BuildArena(Engine& e) {
  GameObject* cam = e.CreateObject("Main Camera");
  cam->tag = "MainCamera";
  cam->transform->SetPosition({0, 9, -9});
  cam->transform->LookAt({0, 0, 0});
  cam->AddComponent<Camera>();
  // The floor's centre is half its height below zero, so its top is at y = 0. The brick, 0.4 high
  // at y 0.2, rests right on it.
  AddMesh(e, "floor", "cube", {0.9f, 0.92f, 0.95f, 1}, {0, -0.5f, 0}, {20, 1, 20});
  AddMesh(e, "brick", "brick", kRed, {-2, 0.2f, 0}, {1.5f, 0.4f, 0.8f});
  GameObject* hero = AddMesh(e, "hero", "character", kBlue, {2, 0, 0}, {1.3f, 1.3f, 1.3f});
  Animator* anim = hero->AddComponent<Animator>();
  anim->controller = e.assets.Load<AnimatorController>("animation/Character.controller.json");
  GameObject* canvas = e.CreateObject("Canvas");
  canvas->AddComponent<Canvas>();
  GameObject* panel = AddUi(e, canvas->transform, "panel", {540, 1700}, {800, 200}, {0.5f, 1.0f});
  panel->AddComponent<Image>()->color = {1.0f, 0.8f, 0.1f, 1};
  panel->GetComponent<Image>()->sprite = "panel";
  Text* t = panel->AddComponent<Text>();
  t->text = "LEVEL 1";
  t->fontSize = 90;
}

}  // namespace

TEST(SceneRenderer, DrawsMeshesFiguresAndUiOfTheRunningScene) {
  REQUIRE_WINDOW(w);
  Engine engine;
  engine.LoadSceneBuiltBy("Arena", BuildArena);
  Animator* anim = engine.FindByName("hero")->GetComponent<Animator>();
  ASSERT_TRUE(anim->controller);
  // Must be set before Simulate, since it's what moves the animator out of idle and into Run.
  anim->SetFloat("Speed", 1.0f);
  engine.Simulate(0.3f);
  EXPECT_EQ(anim->CurrentStateName(), "Run");

  SceneRenderer scene;
  GamePresenter presenter;
  // Set before Build and passed by pointer, so the presenter has to stay alive while the scene is
  // built.
  scene.SetPresenter(&presenter);
  DrawList list;
  scene.Build(engine, list, 270, 480);
  // The figure is drawn part by part; the unknown-mesh set stays empty.
  EXPECT_EQ(list.meshes.size(), 2u + CharacterFigure::kPartCount);
  EXPECT_TRUE(scene.UnknownMeshes().empty());
  ASSERT_GE(list.ui.size(), 2u);
  // Uses the same 270 by 480 as Build, because the UI was laid out for that size.
  w->GetRenderer().Render(list, 270, 480);
  Frame f;
  ASSERT_TRUE(w->GetRenderer().ReadPixels(f.rgba, f.width, f.height));
  Screenshot::WritePng(ShotPath("scene_arena.png"), f.width, f.height, f.rgba);
  EXPECT_GT(f.Share({kRed.r, kRed.g, kRed.b}, 0.12f), 0.001) << "brick missing";
  EXPECT_GT(f.Share({kBlue.r, kBlue.g, kBlue.b}, 0.12f), 0.002) << "character missing";
  // World +x is screen right for a camera looking along +z: the hero (x = 2) is right of centre.
  int blueLeft = 0, blueRight = 0;
  for (int y = 0; y < f.height; ++y)
    for (int x = 0; x < f.width; ++x)
      if (glm::length(f.At(x, y) - glm::vec3(kBlue.r, kBlue.g, kBlue.b)) < 0.15f)
        ++(x < f.width / 2 ? blueLeft : blueRight);
  // The four-to-one margin allows a few stray pixels on the left, and with none there it still
  // demands at least one on the right.
  EXPECT_GT(blueRight, 4 * blueLeft);
  // The panel sits near the top (reference y 1700 of 1920, origin bottom).
  glm::vec3 top = f.At(60, 55);
  // On the quarter-scale canvas the 800 by 200 panel covers x 35 to 235 and y 30 to 80, so pixel
  // 60, 55 is at mid height near its left end, away from the text around the centre.
  EXPECT_LT(glm::length(top - glm::vec3(1.0f, 0.8f, 0.1f)), 0.15f);
}
