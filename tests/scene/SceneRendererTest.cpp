/*
 * Runs small engine scenes through SceneRenderer::Build and inspects the draw list and layout that
 * come out. The tests follow three paths: what a presenter adds to or takes over from the
 * renderer, how trail points are recorded and dropped from one Build to the next, and how a press
 * at a drawn button's position travels back to that button. Trails need an engine step before each
 * Build, since their points age with engine time.
 */
#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/animation/Animator.h"
#include "platform/core/Engine.h"
#include "platform/core/MeshRenderer.h"
#include "platform/core/TrailRenderer.h"
#include "platform/input/InputSystem.h"
#include "platform/scene/SceneRenderer.h"
#include "platform/scene/ScreenInputRouter.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UiSystem.h"

namespace {

// The mesh is only a name here. Whether it is a built-in shape is decided when the scene is built,
// which lets a test use "figure".
GameObject* AddMesh(Engine& e, const char* name, const char* mesh, Vector3 pos) {
  GameObject* o = e.CreateObject(name);
  o->transform->SetPosition(pos);
  MeshRenderer* r = o->AddComponent<MeshRenderer>();
  r->mesh = mesh;
  r->SetMaterial(Material::Create(name, Color{0.2f, 0.4f, 0.9f, 1}));
  return o;
}

// The anchor is a fraction of the parent, with y counted from the bottom: {0.5, 0} is the middle
// of the lower edge.
GameObject* AddUi(Engine& e, Transform* parent, const char* name, Vector2 pos, Vector2 size, Vector2 anchor) {
  GameObject* o = e.CreateObject(name, parent);
  o->transform->SetPosition({pos.x, pos.y, 0});
  RectTransform* rt = o->AddComponent<RectTransform>();
  rt->size = size;
  rt->anchor = anchor;
  return o;
}

/// Draws "figure" as three spheres, lifts whatever an animator plays by one unit, adds a banner
/// over the UI and one sound per frame.
class StubPresenter : public ScenePresenter {
 public:
  // Returning false hands the mesh back to the renderer, which then draws it as it would without a
  // presenter.
  bool DrawMesh(const MeshView& mesh, float, DrawList& list) override {
    if (mesh.renderer.mesh != "figure") return false;
    for (int i = 0; i < 3; ++i) list.AddMesh(MeshKind::Sphere, mesh.model, mesh.color, mesh.dimColor);
    return true;
  }
  bool Motion(const Animator&, glm::mat4& motion) override {
    motion = glm::translate(glm::mat4(1.0f), glm::vec3(0, 1, 0));
    return true;
  }
  // Goes into the renderer's own particle system, and the burst is expected in the draw list of
  // the same Build.
  void AddEffects(Engine&, SceneRenderer& scene) override {
    scene.Particles().Burst(BurstKind::Puff, {0, 1, 0}, glm::vec4(1.0f), 5);
  }
  void AddScreenArt(Engine&, DrawList& list, ScreenLayout& layout) override {
    list.AddPanel({0, 0}, {100, 100}, glm::vec4(1.0f), 0.0f);
    layout.bannerShowing = true;
  }
  void TakeSounds(Engine&, std::vector<SoundEffect>& out) override { out.push_back(SoundEffect::Bump); }
};

}  // namespace

TEST(SceneRenderer, ThePresenterDrawsWhatTheEngineDoesNotKnow) {
  Engine engine;
  AddMesh(engine, "box", "cube", {0, 0, 0});
  GameObject* hero = AddMesh(engine, "hero", "figure", {2, 0, 0});
  GameObject* animated = AddMesh(engine, "show", "brick", {-2, 0, 0});
  animated->AddComponent<Animator>();
  engine.Step();
  SceneRenderer scene;
  DrawList list;

  // Alone, the renderer draws every mesh it does not know as a cube and adds nothing of its own.
  scene.Build(engine, list, 100, 100);
  // Draws follow the order of creation, so index 2 is the brick. It has an Animator but stays at y
  // = 0, because no presenter supplies a motion yet.
  ASSERT_EQ(list.meshes.size(), 3u);
  EXPECT_EQ(scene.UnknownMeshes().count("figure"), 1u);
  EXPECT_TRUE(list.ui.empty());
  EXPECT_EQ(scene.Particles().Count(), 0u);
  EXPECT_FLOAT_EQ(list.meshes[2].model[3].y, 0.0f);

  StubPresenter presenter;
  scene.SetPresenter(&presenter);
  scene.Build(engine, list, 100, 100);
  // Index 0 is the cube, 1 to 3 the figure's spheres, 4 the brick and 5 to 9 the particles. The
  // total is 10 and not 13 because Build starts the list afresh.
  ASSERT_EQ(list.meshes.size(), 10u) << "a cube, three spheres for the figure, the brick, five particles";
  EXPECT_EQ(list.meshes[1].mesh, MeshKind::Sphere);
  EXPECT_FLOAT_EQ(list.meshes[1].model[3].x, hero->transform->GetPosition().x);
  EXPECT_FLOAT_EQ(list.meshes[4].model[3].y, 1.0f) << "the animator's motion moves the brick";
  EXPECT_EQ(scene.Particles().Count(), 5u);
  ASSERT_EQ(list.ui.size(), 1u);
  EXPECT_TRUE(scene.Layout().bannerShowing);
}

TEST(SceneRenderer, TrailsRecordWhileMovingFadeOutAndDoNotStreakAcrossTeleports) {
  Engine engine;
  GameObject* o = engine.CreateObject("runner");
  TrailRenderer* trail = o->AddComponent<TrailRenderer>();
  // Points live for half a second. Each step below moves 0.2, twice the minimum distance, so the
  // runner keeps laying down new points.
  trail->time = 0.5f;
  trail->minVertexDistance = 0.1f;
  SceneRenderer scene;
  DrawList list;
  for (int i = 0; i < 20; ++i) {
    o->transform->SetPosition({0.2f * static_cast<float>(i), 0, 0});
    engine.Step();
    scene.Build(engine, list, 100, 100);
  }
  ASSERT_EQ(list.trails.size(), 1u);
  // Refers into the list, which the next Build refills, so it must not be used after that call.
  const TrailDraw& t = list.trails[0];
  ASSERT_GE(t.points.size(), 10u);
  // Fade runs from 0 at the newest point, stored last, towards 1 at the oldest.
  EXPECT_FLOAT_EQ(t.fade.back(), 0.0f);
  for (float f : t.fade) EXPECT_LE(f, 1.0f);
  EXPECT_GT(t.fade.front(), 0.5f) << "the oldest points fade";

  // The runner was last at x = 3.8, so this is a jump of over 46 units in one step.
  o->transform->SetPosition({50, 0, 0});
  engine.Step();
  scene.Build(engine, list, 100, 100);
  EXPECT_TRUE(list.trails.empty()) << "a jump restarts the ribbon";

  // One second is twice the trail's lifetime, so at most a single point at the current position
  // may remain.
  engine.Simulate(1.0f);  // standing still: everything expires
  scene.Build(engine, list, 100, 100);
  EXPECT_LE(trail->points.size(), 1u);
}

TEST(ScreenInputRouter, PressesHitAnchoredButtonsWhereTheyAreDrawnOnAnyAspect) {
  Engine engine;
  GameObject* canvas = engine.CreateObject("Canvas");
  canvas->AddComponent<Canvas>();
  GameObject* b = AddUi(engine, canvas->transform, "play", {540, 150}, {400, 160}, {0.5f, 0.0f});
  b->AddComponent<Image>();
  b->AddComponent<Button>();
  std::vector<Vector2> received;
  InputSystem::Of(engine).pointer.Add([&](const PointerEvent& e) { received.push_back(e.position); });

  struct Case {
    int width, height;
  };
  // All three sizes give a canvas scale of 0.5, but the canvas itself is 1080x1920, 1080x2400 and
  // 2400x1920 units. The button's centre is thus 75 pixels above the lower edge each time: y =
  // 885, 1125 and 885.
  for (Case c : {Case{540, 960}, Case{540, 1200}, Case{1200, 960}}) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    SceneRenderer scene;
    DrawList list;
    scene.Build(engine, list, c.width, c.height);
    ASSERT_EQ(scene.Layout().buttons.size(), 1u);
    const ScreenLayout::ButtonRect& r = scene.Layout().buttons[0];
    // Layout rectangles are in canvas units with y going down; the scale turns them into the
    // window pixels that raw input uses.
    glm::vec2 centre = (r.topLeft + r.size * 0.5f) * scene.Layout().canvas.scale;
    // A bottom-anchored button stays at the bottom of the window.
    EXPECT_NEAR(centre.y, static_cast<float>(c.height) - 150.0f * scene.Layout().canvas.scale, 2.0f);
    ScreenInputRouter router;
    RawInputEvent down;
    down.type = RawInputEvent::Type::PointerDown;
    down.x = centre.x;
    down.y = centre.y;
    received.clear();
    // The press reaches the listener through Route and then Deliver. ButtonAt is asked about the
    // position the listener got, so drawing, routing and hit testing all have to agree.
    router.Route(engine, scene.Layout(), down);
    InputSystem::Of(engine).Deliver();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(UiSystem::ButtonAt(engine, received[0]), b->GetComponent<Button>());
  }
}
