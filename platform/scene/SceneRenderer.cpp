/*
 * Rebuilds a draw list from the running scene on each Build: camera and shadow framing first, then
 * meshes, trails, particles, UI and the joystick, with an optional presenter adding its own parts
 * in between. The steps share two pieces of per-frame state: worldCache, which keeps each
 * transform's matrix once computed, and layout, which AddUi fills with button rectangles while it
 * draws. Build resets both before any step runs, so that no matrix or rectangle from the previous
 * frame is used. Trail points live in the scene's components instead and carry over between
 * frames.
 */
#include "platform/scene/SceneRenderer.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include "platform/animation/Animator.h"
#include "platform/core/Camera.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/MeshRenderer.h"
#include "platform/core/TrailRenderer.h"
#include "platform/input/Joystick.h"
#include "platform/scene/MeshFactory.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"

namespace {

glm::vec3 ToGlm(const Vector3& v) {
  return {v.x, v.y, v.z};
}
glm::vec4 ToGlm(const Color& c) {
  return {c.r, c.g, c.b, c.a};
}
glm::vec2 ToGlm(const Vector2& v) {
  return {v.x, v.y};
}

bool Finite(const glm::vec3& v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

/// Lit and dim colour of a material: "_ColorDim" when the material has it, else derived.
void MaterialColors(const MeshRenderer& r, glm::vec4& color, glm::vec4& dim) {
  std::shared_ptr<Material> m = r.GetMaterial();
  color = m ? ToGlm(m->color) : glm::vec4(1.0f);
  if (m && m->HasColor("_ColorDim")) {
    dim = ToGlm(m->GetColor("_ColorDim"));
    dim.a = color.a;
  } else {
    dim = DrawList::DimOf(color);
  }
}

}  // namespace

// Shares out by anchor the space the canvas has beyond the reference area, and flips y. On a 1440
// x 1920 canvas with anchor 0.5 the offset is 180, so canvas x 720 becomes 540 and canvas y 0
// becomes 1920. ToCanvas is the exact inverse, and the two must change together.
glm::vec2 ScreenLayout::ToReference(const glm::vec2& p, const glm::vec2& anchor) const {
  glm::vec2 ref(UiCanvas::kReferenceWidth, UiCanvas::kReferenceHeight);
  glm::vec2 off = (canvas.size - ref) * anchor;
  return {p.x - off.x, canvas.size.y - p.y - off.y};
}

glm::vec2 ScreenLayout::ToCanvas(const glm::vec2& r, const glm::vec2& anchor) const {
  glm::vec2 ref(UiCanvas::kReferenceWidth, UiCanvas::kReferenceHeight);
  glm::vec2 off = (canvas.size - ref) * anchor;
  return {r.x + off.x, canvas.size.y - (r.y + off.y)};
}

glm::vec2 ScreenLayout::AnchorAt(const glm::vec2& p) const {
  // Searched from the back because later buttons are drawn over earlier ones. Edges count as
  // inside, so on a shared border the later button wins.
  for (auto it = buttons.rbegin(); it != buttons.rend(); ++it) {
    if (p.x >= it->topLeft.x && p.y >= it->topLeft.y && p.x <= it->topLeft.x + it->size.x &&
        p.y <= it->topLeft.y + it->size.y) {
      return it->anchor;
    }
  }
  return {0.5f, 0.5f};
}

SceneRenderer::SceneRenderer() : particles(20240601u) {}

// Climbs to the root by recursion and caches every ancestor on the way, so siblings reuse their
// parent's matrix. A transform moved after its first lookup keeps the old matrix until the next
// Build clears the cache. References stay valid until then, as unordered_map does not move its
// elements when it grows.
const glm::mat4& SceneRenderer::WorldMatrix(const Transform* t) {
  auto it = worldCache.find(t);
  if (it != worldCache.end()) return it->second;
  Quaternion q = t->GetLocalRotation();
  // Scale applies first, then rotation, then translation. The glm::quat constructor takes w first.
  glm::mat4 local = glm::translate(glm::mat4(1.0f), ToGlm(t->GetLocalPosition())) *
                    glm::mat4_cast(glm::quat(q.w, q.x, q.y, q.z));
  local = glm::scale(local, ToGlm(t->GetLocalScale()));
  glm::mat4 world = t->GetParent() ? WorldMatrix(t->GetParent()) * local : local;
  return worldCache.emplace(t, world).first->second;
}

void SceneRenderer::SetCamera(Engine& engine, DrawList& list) {
  Camera* cam = Camera::Main(engine);
  if (!cam) {
    list.camera = CameraView::LookAt({0, 16, -14}, {0, 0, 2});
  } else {
    const glm::mat4& m = WorldMatrix(cam->transform);
    list.camera.position = glm::vec3(m[3]);
    // Directions come from the rotation rather than the matrix, whose columns also carry scale.
    Quaternion q = cam->transform->GetRotation();
    glm::quat gq(q.w, q.x, q.y, q.z);
    list.camera.forward = gq * glm::vec3(0, 0, 1);
    list.camera.up = gq * glm::vec3(0, 1, 0);
    list.camera.fieldOfView = cam->fieldOfView;
    list.camera.nearClip = cam->nearClipPlane;
    list.camera.farClip = cam->farClipPlane;
    list.camera.background = ToGlm(cam->backgroundColor);
    // Replaces the whole view, lens values included, with the one used when there is no camera.
    if (!Finite(list.camera.position) || !Finite(list.camera.forward))
      list.camera = CameraView::LookAt({0, 16, -14}, {0, 0, 2});
  }
  // Shadows cover the ground around where the camera looks.
  const CameraView& c = list.camera;
  // Normalising a zero vector would give NaN, hence the fixed fallback direction.
  glm::vec3 f = glm::length(c.forward) > 1e-6f ? glm::normalize(c.forward) : glm::vec3(0, 0, 1);
  // Length of the view ray down to the plane y = 0, at most 80. A camera 16 up looking down at 45
  // degrees gets 16 / 0.707 = 22.6. Rays that are nearly level or point upwards meet the ground
  // far off or not at all, so they use 15.
  float distance = f.y < -0.05f ? std::min(c.position.y / -f.y, 80.0f) : 15.0f;
  // A camera below the ground that looks down gives a negative length.
  if (!std::isfinite(distance) || distance < 0.0f) distance = 15.0f;
  list.light.shadowCenter = c.position + f * distance;
  // The capped and fallback distances can end off the ground, so the centre is put back on it.
  list.light.shadowCenter.y = 0.0f;
  // For a distance of 22.6 the radius is 19.2 and fog starts at 56.6, well beyond the shadowed
  // area.
  list.light.shadowRadius = std::clamp(distance * 0.85f, 8.0f, 40.0f);
  list.light.fogStart = std::max(30.0f, distance * 2.5f);
  list.light.fogEnd = list.light.fogStart + 90.0f;
}

void SceneRenderer::AddMeshes(Engine& engine, DrawList& list) {
  const float now = static_cast<float>(engine.time.time);
  for (GameObject* o : engine.Objects()) {
    if (!o || o->IsDestroyed() || !o->ActiveInHierarchy()) continue;
    for (MeshRenderer* r : o->GetComponents<MeshRenderer>()) {
      if (!r->IsEnabled()) continue;
      glm::mat4 model = WorldMatrix(o->transform);
      glm::vec4 color, dim;
      MaterialColors(*r, color, dim);
      // The animator may sit above the mesh, so one animator can move all the parts under it.
      Animator* animator = o->GetComponentInParent<Animator>();
      bool animating = animator && animator->IsActiveAndEnabled();
      // The presenter gets first refusal: when it returns true it has drawn the mesh, and the
      // standard drawing below is skipped. A disabled animator is passed on as null.
      if (presenter &&
          presenter->DrawMesh(MeshView{*r, animating ? animator : nullptr, model, color, dim}, now, list)) {
        continue;
      }
      glm::mat4 motion;
      if (animating && presenter && presenter->Motion(*animator, motion)) {
        const glm::mat4& pivot = WorldMatrix(animator->transform);
        glm::vec3 origin(pivot[3]);
        // Moves the animator's position to the origin, applies the motion, and moves it back.
        // Without this a rotation would swing the mesh around the world origin.
        model = glm::translate(glm::mat4(1.0f), origin) * motion * glm::translate(glm::mat4(1.0f), -origin) *
                model;
      }
      MeshKind kind = MeshKind::Cube;
      // The insert succeeds only the first time a name is seen, so the warning is logged once and
      // not every frame. Build does not clear this set.
      if (!MeshFactory::FromName(r->mesh, kind) && unknownMeshes.insert(r->mesh).second) {
        Log::Warning("Unknown mesh '" + r->mesh + "' drawn as a cube");
      }
      MeshDraw& d = list.AddMesh(kind, model, color, dim);
      d.castShadow = r->castShadows;
    }
  }
}

void SceneRenderer::AddTrails(Engine& engine, DrawList& list) {
  const double now = engine.time.time;
  for (GameObject* o : engine.Objects()) {
    // Inactive objects are not skipped here, because their old points must still expire.
    if (!o || o->IsDestroyed()) continue;
    for (TrailRenderer* t : o->GetComponents<TrailRenderer>()) {
      bool live = t->IsActiveAndEnabled();
      // The lower bound also keeps the fade division below away from zero. Points are stored in
      // time order, so the expired ones are all at the front.
      float life = std::max(t->time, 0.01f);
      while (!t->points.empty() && now - t->points.front().born > life) t->points.pop_front();
      if (!live) continue;
      glm::vec3 head(WorldMatrix(o->transform)[3]);
      if (!Finite(head)) continue;
      Vector3 p{head.x, head.y, head.z};
      if (!t->points.empty()) {
        float jump = Vector3::Distance(t->points.back().position, p);
        if (jump > 4.0f) t->points.clear();  // teleported: no streak across the arena
      }
      float spacing = std::max(t->minVertexDistance, 0.01f);
      // A new point is stored only after enough movement, so a slow or resting object does not
      // fill the list with near duplicates.
      if (t->points.empty() || Vector3::Distance(t->points.back().position, p) >= spacing) {
        t->points.push_back({p, now});
        if (t->points.size() > 256) t->points.pop_front();
      }
      if (t->points.size() < 2) continue;
      TrailDraw& d = list.AddTrail(ToGlm(t->startColor), t->width);
      for (const TrailRenderer::Point& pt : t->points) {
        d.points.push_back(ToGlm(pt.position));
        // Fade runs from 0 for a new point to 1 at expiry: with a life of 0.5 s, a point 0.2 s old
        // gets 0.4.
        d.fade.push_back(static_cast<float>(std::clamp((now - pt.born) / life, 0.0, 1.0)));
      }
      // The last stored point can lag behind the object, so its present position closes the strip.
      // When that position was stored this very frame, the last two points coincide.
      d.points.push_back(head);
      d.fade.push_back(0.0f);
    }
  }
}

void SceneRenderer::AddUi(Engine& engine, DrawList& list) {
  std::vector<Canvas*> canvases = engine.FindObjectsOfType<Canvas>();
  // Higher sortOrder is drawn later and so on top; the stable sort keeps the found order among
  // equals. Buttons are recorded in this same order, which AnchorAt relies on.
  std::stable_sort(canvases.begin(), canvases.end(),
                   [](Canvas* a, Canvas* b) { return a->sortOrder < b->sortOrder; });
  const glm::vec2 reference(UiCanvas::kReferenceWidth, UiCanvas::kReferenceHeight);
  for (Canvas* canvas : canvases) {
    if (!canvas->IsActiveAndEnabled()) continue;
    glm::vec2 own = ToGlm(canvas->referenceResolution);
    // Fits the canvas's own resolution into the shared reference: 720 x 1280 gives 1.5. A
    // resolution with a zero or negative side is taken as already being in reference units.
    float k = own.x > 0 && own.y > 0 ? std::min(reference.x / own.x, reference.y / own.y) : 1.0f;
    canvas->transform->Walk([&](Transform& t) {
      GameObject* o = t.gameObject;
      if (!o->ActiveInHierarchy()) return;
      RectTransform* rt = o->GetComponent<RectTransform>();
      Image* image = o->GetComponent<Image>();
      Text* text = o->GetComponent<Text>();
      Button* button = o->GetComponent<Button>();
      // A button therefore needs an image or a text beside it to be drawn or recorded.
      if (!rt || (!image && !text)) return;
      float x, y, w, h;
      rt->WorldRect(x, y, w, h);
      glm::vec2 anchor = glm::clamp(ToGlm(rt->anchor), glm::vec2(0.0f), glm::vec2(1.0f));
      glm::vec2 size = glm::vec2(w, h) * k;
      // The rectangle's y points up, so its top edge is y + h. On a canvas 1920 high, y 100 and
      // height 200 put the top at 1620.
      glm::vec2 topLeft = layout.ToCanvas(glm::vec2(x, y + h) * k, anchor);
      if (!std::isfinite(topLeft.x) || !std::isfinite(topLeft.y) || !std::isfinite(size.x) ||
          !std::isfinite(size.y))
        return;
      // Corners, shadows, fonts and outlines follow the vertical scale; the absolute value keeps
      // them positive on a mirrored element.
      float scaleY = std::fabs(t.GetLossyScale().y) * k;
      if (image && image->IsEnabled()) {
        glm::vec4 c = ToGlm(image->color);
        const std::string& sprite = image->sprite;
        UiDraw& d = list.AddImage(topLeft, size, sprite, c);
        d.cornerRadius = image->cornerRadius * scaleY;
        // These names select a built-in style, not a picture, so the image name is removed from
        // the draw.
        if (sprite.empty() || sprite == "panel" || sprite == "button") d.image.clear();
        if (sprite == "panel") {
          d.shadowOffset = glm::vec2(0, 10) * scaleY;
          d.shadowColor = {0.05f, 0.1f, 0.25f, 0.3f * c.a};
        } else if (sprite == "button") {
          // A darker lip under the button gives it depth.
          d.shadowOffset = glm::vec2(0, 12) * scaleY;
          d.shadowColor = glm::vec4(glm::vec3(DrawList::DimOf(c)) * 0.85f, c.a);
        }
        if (button && button->interactable && button->IsActiveAndEnabled()) {
          layout.buttons.push_back({topLeft, size, anchor});
        }
      } else if (button && button->interactable && button->IsActiveAndEnabled()) {
        layout.buttons.push_back({topLeft, size, anchor});
      }
      if (text && text->IsEnabled() && !text->text.empty()) {
        UiAlign align = text->alignment == "left"    ? UiAlign::Left
                        : text->alignment == "right" ? UiAlign::Right
                                                     : UiAlign::Center;
        UiDraw& d = list.AddText(text->text, topLeft, size, static_cast<float>(text->fontSize) * scaleY,
                                 ToGlm(text->color), align);
        d.outlineWidth = text->outline * scaleY;
        d.outlineColor = ToGlm(text->outlineColor);
        if (text->outline > 0.0f) {
          // The shadow drop grows with the font: size 60 gives 3.5 units before scaling.
          d.shadowOffset = glm::vec2(0, 0.35f * static_cast<float>(text->fontSize) / 6.0f) * scaleY;
          d.shadowColor = glm::vec4(glm::vec3(ToGlm(text->outlineColor)), 0.35f * text->color.a);
        }
      }
    });
  }
}

void SceneRenderer::AddJoystick(Engine& engine, DrawList& list) {
  Joystick* joystick = engine.GetSystem<Joystick>();
  if (!joystick || !joystick->IsStickEnabled() || !joystick->Stick().IsPressed()) return;
  const JoystickStick& s = joystick->Stick();
  // Uses the centre anchor, as the input router does for presses that hit no button, so the ring
  // appears where the finger went down.
  glm::vec2 base = layout.ToCanvas(ToGlm(s.Base()), {0.5f, 0.5f});
  glm::vec2 knob = layout.ToCanvas(ToGlm(s.Knob()), {0.5f, 0.5f});
  // A radius of 100 gives a ring 250 across and a knob 110 across.
  float r = std::clamp(s.radius, 10.0f, 1000.0f);
  UiDraw& ring =
      list.AddImage(base - glm::vec2(r * 1.25f), glm::vec2(r * 2.5f), "circle", {0.1f, 0.16f, 0.32f, 0.22f});
  ring.borderWidth = 10.0f;
  ring.borderColor = {1, 1, 1, 0.85f};
  float kr = r * 0.55f;
  UiDraw& k = list.AddImage(knob - glm::vec2(kr), glm::vec2(kr * 2.0f), "circle", {1, 1, 1, 0.95f});
  k.shadowOffset = {0, 8};
  k.shadowColor = {0.1f, 0.15f, 0.3f, 0.3f};
}

void SceneRenderer::Build(Engine& engine, DrawList& list, int pixelWidth, int pixelHeight) {
  list.Clear();
  worldCache.clear();
  layout = ScreenLayout{};
  layout.canvas = UiCanvas::For(pixelWidth, pixelHeight);

  double now = engine.time.time;
  // The first frame advances by nothing, and later ones by at most 0.1 s, so a long stall does not
  // fling particles away. A clock that runs backwards counts as no time.
  float dt = lastTime < 0.0 ? 0.0f : static_cast<float>(std::clamp(now - lastTime, 0.0, 0.1));
  lastTime = now;

  SetCamera(engine, list);
  AddMeshes(engine, list);
  AddTrails(engine, list);
  // Runs before the particle update, so particles added here through Particles() are stepped and
  // drawn in this same frame.
  if (presenter) presenter->AddEffects(engine, *this);
  particles.Update(dt);
  particles.AppendTo(list);
  AddUi(engine, list);
  AddJoystick(engine, list);
  // Comes last, when layout already holds this frame's button rectangles.
  if (presenter) presenter->AddScreenArt(engine, list, layout);
}
