/*
 * Covers the layer between a running engine and what the player sees, touches and hears.
 * SceneRenderer.Build turns the scene into a draw list and a screen layout and, since it remembers
 * earlier frames, also tracks trails and one-off particle bursts. The router takes that layout to
 * turn window pixels into canvas positions for the input system. SoundCues likewise compares the
 * scene with what it saw on the previous update. Calls therefore follow a fixed rhythm: change the
 * scene, step the engine, then build or update.
 */
#include <gtest/gtest.h>

#include "RenderTestWindow.h"
#include "game/building/ParticleBurst.h"
#include "platform/animation/Animator.h"
#include "platform/core/Camera.h"
#include "platform/core/Engine.h"
#include "platform/core/MeshRenderer.h"
#include "platform/core/Reflection.h"
#include "platform/core/TrailRenderer.h"
#include "platform/input/InputSystem.h"
#include "platform/render/Screenshot.h"
#include "platform/render/SoundCues.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiSystem.h"

namespace {

// The picture checks search for these exact values, so the brick and the hero must be created with
// them.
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

// The anchor is given as fractions of the canvas: 0.5, 1 is the middle of the top edge and 0.5, 0
// the middle of the bottom one.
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
  // Looks down at the origin at 45 degrees from the -z side, which puts the brick on the left of
  // the picture and the hero on the right.
  cam->transform->SetPosition({0, 9, -9});
  cam->transform->LookAt({0, 0, 0});
  cam->AddComponent<Camera>();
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
  // Stops here if the controller asset didn't load, as there would be no states to check.
  ASSERT_TRUE(anim->controller);
  anim->SetFloat("Speed", 1.0f);
  engine.Simulate(0.3f);
  EXPECT_EQ(anim->CurrentStateName(), "Run");

  SceneRenderer scene;
  DrawList list;
  // No presenter is set in this test, so the list has to come from the scene alone.
  scene.Build(engine, list, 270, 480);
  // The figure is drawn part by part; the unknown-mesh set stays empty.
  EXPECT_EQ(list.meshes.size(), 2u + CharacterFigure::kPartCount);
  EXPECT_TRUE(scene.UnknownMeshes().empty());
  ASSERT_GE(list.ui.size(), 2u);
  w->GetRenderer().Render(list, 270, 480);
  Frame f;
  // Reads the frame just rendered and fills in the width and height that the loops below rely on.
  ASSERT_TRUE(w->GetRenderer().ReadPixels(f.rgba, f.width, f.height));
  Screenshot::WritePng(ShotPath("scene_arena.png"), f.width, f.height, f.rgba);
  EXPECT_GT(f.Share({kRed.r, kRed.g, kRed.b}, 0.12f), 0.001) << "brick missing";
  EXPECT_GT(f.Share({kBlue.r, kBlue.g, kBlue.b}, 0.12f), 0.002) << "character missing";
  // World +x is screen right for a camera looking along +z: the hero (x = 2) is right of centre.
  int blueLeft = 0, blueRight = 0;
  for (int y = 0; y < f.height; ++y)
    for (int x = 0; x < f.width; ++x)
      if (glm::length(f.At(x, y) - glm::vec3(kBlue.r, kBlue.g, kBlue.b)) < 0.15f) ++(x < f.width / 2 ? blueLeft : blueRight);
  // Also fails when no blue is found at all, since zero isn't greater than four times zero.
  EXPECT_GT(blueRight, 4 * blueLeft);
  // The panel sits near the top (reference y 1700 of 1920, origin bottom).
  glm::vec3 top = f.At(60, 55);
  EXPECT_LT(glm::length(top - glm::vec3(1.0f, 0.8f, 0.1f)), 0.15f);
}

TEST(SceneRenderer, TrailsRecordWhileMovingFadeOutAndDoNotStreakAcrossTeleports) {
  Engine engine;
  GameObject* o = engine.CreateObject("runner");
  TrailRenderer* trail = o->AddComponent<TrailRenderer>();
  trail->time = 0.5f;
  // The runner moves 0.2 a frame, twice this distance, so each move is long enough to leave a new
  // point.
  trail->minVertexDistance = 0.1f;
  SceneRenderer scene;
  DrawList list;
  for (int i = 0; i < 20; ++i) {
    o->transform->SetPosition({0.2f * static_cast<float>(i), 0, 0});
    engine.Step();
    // Build runs after each step because the trail grows frame by frame; the same list is reused,
    // and it still ends up with one trail rather than twenty.
    scene.Build(engine, list, 100, 100);
  }
  ASSERT_EQ(list.trails.size(), 1u);
  // A reference into the list, so it may only be used until the next Build refills it.
  const TrailDraw& t = list.trails[0];
  ASSERT_GE(t.points.size(), 10u);
  // Points run from oldest to newest, and fade grows with age: 0 at the runner, towards 1 at the
  // tail.
  EXPECT_FLOAT_EQ(t.fade.back(), 0.0f);
  for (float f : t.fade) EXPECT_LE(f, 1.0f);
  EXPECT_GT(t.fade.front(), 0.5f) << "the oldest points fade";

  // From x = 3.8 to 50 in one step, far more than the runner's usual 0.2, so joining the points
  // would draw a streak across the scene.
  o->transform->SetPosition({50, 0, 0});
  engine.Step();
  scene.Build(engine, list, 100, 100);
  EXPECT_TRUE(list.trails.empty()) << "a jump restarts the ribbon";

  // One second is twice the trail's lifetime of 0.5.
  engine.Simulate(1.0f);  // standing still: everything expires
  scene.Build(engine, list, 100, 100);
  EXPECT_LE(trail->points.size(), 1u);
}

TEST(SceneRenderer, EffectObjectsBurstOnceEachTimeTheyAppear) {
  ComponentRegistry::Global().Register<ParticleBurst>();
  Engine engine;
  GameObject* fx = engine.CreateObject("fx");
  fx->transform->SetPosition({1, 2, 3});
  ParticleBurst* burst = fx->AddComponent<ParticleBurst>();
  burst->kind = "debris";
  burst->count = 12;
  SceneRenderer scene;
  DrawList list;
  // The first Build sees the object as newly shown and starts its burst; NewBursts then lists the
  // kinds started by that Build alone, which is why the next one leaves it empty.
  scene.Build(engine, list, 100, 100);
  EXPECT_EQ(scene.NewBursts(), std::vector<std::string>{"debris"});
  EXPECT_GE(scene.Particles().Count(), 12u);
  engine.Step();
  scene.Build(engine, list, 100, 100);
  EXPECT_TRUE(scene.NewBursts().empty());
  fx->SetActive(false);
  // This Build lets the renderer notice that the object is hidden; only then does showing it again
  // count as a new appearance.
  scene.Build(engine, list, 100, 100);
  fx->SetActive(true);
  scene.Build(engine, list, 100, 100);
  EXPECT_EQ(scene.NewBursts().size(), 1u) << "shown again, bursts again";
}

TEST(ScreenInputRouter, PressesHitAnchoredButtonsWhereTheyAreDrawnOnAnyAspect) {
  Engine engine;
  GameObject* canvas = engine.CreateObject("Canvas");
  canvas->AddComponent<Canvas>();
  GameObject* b = AddUi(engine, canvas->transform, "play", {540, 150}, {400, 160}, {0.5f, 0.0f});
  b->AddComponent<Image>();
  b->AddComponent<Button>();
  std::vector<Vector2> received;
  // The handler stays registered for all three window sizes and writes to the same vector, so each
  // case clears it before routing.
  InputSystem::Of(engine).pointer.Add([&](const PointerEvent& e) { received.push_back(e.position); });

  struct Case {
    int width, height;
  };
  // The reference shape, a taller window and a wider one.
  for (Case c : {Case{540, 960}, Case{540, 1200}, Case{1200, 960}}) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    SceneRenderer scene;
    DrawList list;
    scene.Build(engine, list, c.width, c.height);
    ASSERT_EQ(scene.Layout().buttons.size(), 1u);
    const ScreenLayout::ButtonRect& r = scene.Layout().buttons[0];
    // The layout is in canvas units from the top left, and the scale turns them into window
    // pixels. At 540 by 960 the scale is 0.5, so a centre 150 units above the bottom lands at y =
    // 960 - 75 = 885.
    glm::vec2 centre = (r.topLeft + r.size * 0.5f) * scene.Layout().canvas.scale;
    // A bottom-anchored button stays at the bottom of the window.
    EXPECT_NEAR(centre.y, static_cast<float>(c.height) - 150.0f * scene.Layout().canvas.scale, 2.0f);
    ScreenInputRouter router;
    RawInputEvent down;
    down.type = RawInputEvent::Type::PointerDown;
    down.x = centre.x;
    down.y = centre.y;
    received.clear();
    router.Route(engine, scene.Layout(), down);
    // Routed events reach the handler on delivery, so the checks must come after this call.
    InputSystem::Of(engine).Deliver();
    ASSERT_EQ(received.size(), 1u);
    // Closes the loop: the pixel where the button was drawn, sent back through the router, must
    // hit that same button.
    EXPECT_EQ(UiSystem::ButtonAt(engine, received[0]), b->GetComponent<Button>());
  }
}

namespace {

/// Stands in for the game's player controller: SoundCues finds the player by this type name.
class FakePlayerController : public Component {
  BY_COMPONENT("PlayerController")
};

}  // namespace

TEST(SoundCues, PickUpDeliveryBumpAndBannerComeFromSceneChanges) {
  Engine engine;
  GameObject* player = engine.CreateObject("player");
  player->AddComponent<FakePlayerController>();
  GameObject* canvas = engine.CreateObject("Canvas");
  Text* banner = canvas->AddComponent<Text>();
  banner->text = "ROUND 1/3";
  SoundCues cues;
  // One frame of the game: the step comes first so that Update sees the finished scene. Each call
  // also becomes the baseline for the next, so every change below needs a frame of its own.
  auto frame = [&](std::vector<std::string> bursts = {}) {
    engine.Step();
    return cues.Update(engine, bursts);
  };
  // Sets the baseline; the banner text that is there from the start makes no sound.
  EXPECT_TRUE(frame().empty());
  std::vector<GameObject*> stack;
  for (int i = 0; i < 2; ++i) {
    stack.push_back(AddMesh(engine, "b", "brick", kRed, {}, {1, 1, 1}));
    stack.back()->transform->SetParent(player->transform);
  }
  // Two bricks picked up in the same frame give one sound, not two, and the same goes for dropping
  // them off below.
  EXPECT_EQ(frame(), std::vector<SoundEffect>{SoundEffect::PickUp});
  EXPECT_TRUE(frame().empty());
  for (GameObject* s : stack) s->transform->SetParent(nullptr);
  EXPECT_EQ(frame(), std::vector<SoundEffect>{SoundEffect::Delivery});

  // Knocked down: the bump comes first and the lost stack is no delivery.
  for (GameObject* s : stack) s->transform->SetParent(player->transform);
  // Uses up the pick-up sound, so that the next frame can hold the bump alone.
  frame();
  EXPECT_EQ(frame({"sparks"}), std::vector<SoundEffect>{SoundEffect::Bump});
  for (GameObject* s : stack) s->transform->SetParent(nullptr);
  EXPECT_TRUE(frame().empty());

  // The sound comes from the change of text; the banner object itself has been there all along.
  banner->text = "ROUND 2/3";
  EXPECT_EQ(frame(), std::vector<SoundEffect>{SoundEffect::RoundBanner});
  EXPECT_EQ(frame({"debris"}), std::vector<SoundEffect>{SoundEffect::Explosion});
}
