/*
 * Builds a showcase scene by writing meshes, trails and UI straight into a draw list, with no game
 * objects behind it. Build empties the list, sets camera and light, then adds arena, bricks,
 * characters, build sites and scoreboard from fixed tables and formulas; `time` feeds nothing but
 * the characters' poses. Bursts fills a separate particle system at positions repeated from Build:
 * the "Fail" character and the first and last build sites. Whoever moves those in Build has to
 * move the bursts too.
 */
#include "game/presentation/DemoScene.h"

#include <cmath>
#include <cstdio>
#include <glm/gtc/matrix_transform.hpp>

#include "game/presentation/CharacterFigure.h"

namespace {

glm::mat4 At(const glm::vec3& p, float yawDegrees = 0.0f, const glm::vec3& scale = glm::vec3(1.0f)) {
  // Scale applies first, then yaw, then the move, so `scale` is measured along the mesh's own axes
  // whichever way it is turned.
  glm::mat4 m = glm::translate(glm::mat4(1.0f), p);
  m = glm::rotate(m, glm::radians(yawDegrees), glm::vec3(0, 1, 0));
  return glm::scale(m, scale);
}

const glm::vec4 kColors[4] = {DemoScene::kBlue, DemoScene::kRed, DemoScene::kGreen, DemoScene::kYellow};
const glm::vec3 kBrickSize(0.62f, 0.26f, 0.34f);

}  // namespace

void DemoScene::Build(DrawList& list, float time, int bricks) {
  list.Clear();
  list.camera = CameraView::LookAt({0.0f, 17.0f, -13.5f}, {0.0f, 0.0f, 1.5f});
  list.camera.fieldOfView = 60.0f;
  list.camera.background = {0.55f, 0.8f, 0.98f, 1.0f};
  list.light.shadowCenter = {0.0f, 0.0f, 2.0f};
  list.light.shadowRadius = 16.0f;

  // Arena floor with a raised rim.
  list.AddMesh(MeshKind::Cube, At({0, -0.25f, 2.0f}, 0, {17.0f, 0.5f, 24.0f}), kGround,
               {0.7f, 0.76f, 0.86f, 1});
  const glm::vec4 rim(0.98f, 0.98f, 1.0f, 1.0f), rimDim(0.78f, 0.82f, 0.9f, 1.0f);
  list.AddMesh(MeshKind::Brick, At({8.75f, 0.2f, 2.0f}, 0, {0.5f, 0.9f, 24.5f}), rim, rimDim);
  list.AddMesh(MeshKind::Brick, At({-8.75f, 0.2f, 2.0f}, 0, {0.5f, 0.9f, 24.5f}), rim, rimDim);
  list.AddMesh(MeshKind::Brick, At({0, 0.2f, 14.25f}, 0, {18.0f, 0.9f, 0.5f}), rim, rimDim);

  // Brick field: a grid of coloured bricks, a few missing where characters took them.
  int side = std::max(1, static_cast<int>(std::sqrt(static_cast<float>(bricks))));
  // The side is the square root rounded down: 400 bricks give 20 x 20 at 13 / 20 = 0.65 spacing,
  // and 410 give the same grid.
  float spacing = std::min(0.9f, 13.0f / static_cast<float>(side));
  for (int z = 0; z < side; ++z) {
    for (int x = 0; x < side; ++x) {
      int cell = z * side + x;
      // 7919 leaves remainder 10 modulo 11, so the cells divisible by 11 stay empty: 37 of 400,
      // with 363 drawn. The first test matters for zero bricks, where the side is still 1.
      if (cell >= bricks || (cell * 7919) % 11 == 0) continue;
      glm::vec3 p(-0.5f * spacing * static_cast<float>(side - 1) + spacing * static_cast<float>(x), 0.13f,
                  -1.5f + spacing * static_cast<float>(z));
      // The unsigned multiply may wrap; it scatters the colours yet gives a cell the same one in
      // each frame. Cell 1 gives 20737779 % 4 = 3, yellow.
      glm::vec4 c = kColors[(cell * 2654435761u >> 7) % 4];
      list.AddMesh(MeshKind::Brick, At(p, 0, kBrickSize), c);
    }
  }

  // Characters with stacks on their backs.
  struct Runner {
    glm::vec3 position;
    float yaw;
    int color, carried;
    const char* state;
  };
  const Runner runners[] = {{{0.0f, 0, -3.0f}, 10, 0, 6, "Run"},
                            {{-4.0f, 0, 3.0f}, 130, 1, 3, "Run"},
                            {{4.5f, 0, 1.0f}, -70, 2, 9, "Run"},
                            {{2.0f, 0, 7.0f}, 200, 3, 0, "Fail"}};
  std::vector<FigurePart> figure;
  for (int i = 0; i < 4; ++i) {
    const Runner& r = runners[i];
    glm::mat4 body = At(r.position, r.yaw);
    glm::vec4 c = kColors[r.color];
    float phase = time + 0.37f * static_cast<float>(i);
    CharacterFigure::Draw(list, body, CharacterFigure::PoseFor(r.state, phase, 1.0f), c, DrawList::DimOf(c),
                          figure);
    for (int b = 0; b < r.carried; ++b) {
      // Placed in the body's frame, so the stack turns with the character; -z is its back, and the
      // 0.3 step leaves 0.04 between bricks 0.26 high.
      glm::mat4 brick = body * At({0, 1.0f + 0.3f * static_cast<float>(b), -0.42f}, 90.0f, kBrickSize);
      list.AddMesh(MeshKind::Brick, brick, c);
    }
    // Trail behind each runner.
    if (std::string(r.state) == "Run") {
      TrailDraw& t = list.AddTrail(glm::vec4(glm::vec3(c), 0.55f), 0.45f);
      glm::vec3 back(-std::sin(glm::radians(r.yaw)), 0, -std::cos(glm::radians(r.yaw)));
      for (int k = 0; k < 12; ++k) {
        float f = static_cast<float>(k) / 11.0f;
        // Points run from 3 units behind the runner (fade 1) up to its position (fade 0); both
        // lists grow together, one fade per point.
        t.points.push_back(r.position + back * (3.0f * (1.0f - f)) + glm::vec3(0, 0.15f, 0));
        t.fade.push_back(1.0f - f);
      }
    }
  }

  // Build sites: pads with a landmark rising block by block.
  for (int s = 0; s < 4; ++s) {
    float x = -6.0f + 4.0f * static_cast<float>(s);
    glm::vec4 c = kColors[s];
    list.AddMesh(MeshKind::Cylinder, At({x, 0.02f, 12.0f}, 0, {3.0f, 0.04f, 3.0f}),
                 glm::mix(c, glm::vec4(1), 0.55f), glm::mix(DrawList::DimOf(c), glm::vec4(1), 0.4f));
    int levels = 2 + 2 * s;
    for (int y = 0; y < levels; ++y) {
      float radius = 0.9f - 0.06f * static_cast<float>(y);
      for (int k = 0; k < 6; ++k) {
        // Six bricks stand 60 degrees apart, and a further half radian (about 29 degrees) per
        // layer sets them near the gaps of the layer below.
        float a = 6.2831853f * static_cast<float>(k) / 6.0f + 0.5f * static_cast<float>(y);
        glm::vec3 p(x + radius * std::cos(a), 0.2f + 0.3f * static_cast<float>(y),
                    12.0f + radius * std::sin(a));
        // The angle runs from +x towards +z and yaw the other way, hence the minus; the 90 degrees
        // lay the brick's long side along the ring.
        list.AddMesh(MeshKind::Brick, At(p, -glm::degrees(a) + 90.0f, kBrickSize), c);
      }
    }
  }

  // Scoreboard: four rounded panels with colour chips.
  const glm::vec2 panelSize(240, 96);
  for (int i = 0; i < 4; ++i) {
    glm::vec2 at(36.0f + 256.0f * static_cast<float>(i), 150.0f);
    UiDraw& p = list.AddPanel(at, panelSize, {1, 1, 1, 0.95f}, 30.0f);
    p.shadowOffset = {0, 8};
    list.AddPanel(at + glm::vec2(14, 18), {60, 60}, kColors[i], 30.0f);
    char text[16];
    std::snprintf(text, sizeof text, "%d/50", 4 + 7 * i);
    list.AddText(text, at + glm::vec2(80, 0), {150, panelSize.y}, 46.0f, {0.2f, 0.22f, 0.3f, 1.0f});
  }
  UiDraw& level = list.AddText("LEVEL 3", {0, 40}, {1080, 100}, 84.0f, {1, 1, 1, 1});
  level.outlineWidth = 7.0f;
  level.outlineColor = {0.12f, 0.3f, 0.7f, 1.0f};
  level.shadowOffset = {0, 8};
  UiDraw& round = list.AddText("ROUND 1/3", {0, 1560}, {1080, 110}, 96.0f, {1.0f, 0.85f, 0.2f, 1});
  round.outlineWidth = 8.0f;
  round.outlineColor = {0.45f, 0.2f, 0.05f, 1.0f};
  round.shadowOffset = {0, 10};
  UiDraw& banner = list.AddPanel({290, 1720}, {500, 120}, {0.2f, 0.5f, 1.0f, 1.0f}, 60.0f);
  banner.borderWidth = 8.0f;
  banner.borderColor = {1, 1, 1, 1};
  banner.shadowOffset = {0, 10};
  list.AddText("TAP TO START", {290, 1720}, {500, 120}, 56.0f, {1, 1, 1, 1});
}

void DemoScene::Bursts(ParticleSystem& particles, float age) {
  particles.Burst(BurstKind::Sparks, {2.0f, 0.8f, 7.0f}, {1, 1, 1, 1}, 30);
  particles.Burst(BurstKind::Puff, {2.0f, 0.6f, 7.0f}, {1, 1, 1, 1}, 8);
  particles.Burst(BurstKind::Debris, {-6.0f, 1.0f, 12.0f}, kBlue, 24);
  particles.Burst(BurstKind::Confetti, {6.0f, 3.0f, 12.0f}, {1, 1, 1, 1}, 80);
  // Fixed steps, rounded up: an age of 0.01 runs one step, and zero leaves the bursts just
  // started.
  for (float t = 0.0f; t < age; t += 1.0f / 60.0f) particles.Update(1.0f / 60.0f);
}
