#include "platform/render/SceneRenderer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include "platform/animation/Animator.h"
#include "platform/core/Camera.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/MeshRenderer.h"
#include "platform/core/Reflection.h"
#include "platform/core/TrailRenderer.h"
#include "platform/input/Joystick.h"
#include "platform/render/MeshFactory.h"
#include "platform/sdk/AdMediation.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"

namespace {

glm::vec3 ToGlm(const Vector3& v) { return {v.x, v.y, v.z}; }
glm::vec4 ToGlm(const Color& c) { return {c.r, c.g, c.b, c.a}; }
glm::vec2 ToGlm(const Vector2& v) { return {v.x, v.y}; }

bool Finite(const glm::vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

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

/// Extra motion of landmark shows, about the animated object's origin.
glm::mat4 ShowMotion(const std::string& state, float t) {
  glm::mat4 m(1.0f);
  if (state == "Rise") {
    // A springy pop: up and a little squash as it lands.
    float k = std::clamp(t, 0.0f, 1.0f);
    float hop = std::sin(k * 3.14159265f) * 0.6f;
    float squash = 1.0f + 0.08f * std::sin(k * 6.2831853f * 1.5f) * (1.0f - k);
    m = glm::translate(m, {0, hop, 0});
    m = glm::scale(m, {1.0f / std::sqrt(squash), squash, 1.0f / std::sqrt(squash)});
  } else if (state == "Show") {
    m = glm::translate(m, {0, 0.15f * std::sin(t * 3.0f), 0});
    m = glm::rotate(m, glm::radians(8.0f * std::sin(t * 1.7f)), {0, 1, 0});
  }
  return m;
}

/// Reads a registered part's fields as JSON without knowing its C++ type.
Json FieldsAsJson(const Component& c) {
  const ComponentRegistry::Entry* e = ComponentRegistry::Global().Find(c.TypeName());
  if (!e || !e->fields) return Json::object();
  SaveContext ctx;
  ctx.idOf = [](const GameObject*) { return std::string(); };
  return e->fields->SaveObject(&c, ctx);
}

BurstKind BurstKindOf(const std::string& kind) {
  if (kind == "debris") return BurstKind::Debris;
  if (kind == "confetti") return BurstKind::Confetti;
  if (kind == "puff") return BurstKind::Puff;
  return BurstKind::Sparks;
}

}  // namespace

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
  for (auto it = buttons.rbegin(); it != buttons.rend(); ++it) {
    if (p.x >= it->topLeft.x && p.y >= it->topLeft.y && p.x <= it->topLeft.x + it->size.x &&
        p.y <= it->topLeft.y + it->size.y) {
      return it->anchor;
    }
  }
  return {0.5f, 0.5f};
}

SceneRenderer::SceneRenderer() : particles(20240601u) {}

const glm::mat4& SceneRenderer::WorldMatrix(const Transform* t) {
  auto it = worldCache.find(t);
  if (it != worldCache.end()) return it->second;
  Quaternion q = t->GetLocalRotation();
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
    Quaternion q = cam->transform->GetRotation();
    glm::quat gq(q.w, q.x, q.y, q.z);
    list.camera.forward = gq * glm::vec3(0, 0, 1);
    list.camera.up = gq * glm::vec3(0, 1, 0);
    list.camera.fieldOfView = cam->fieldOfView;
    list.camera.nearClip = cam->nearClipPlane;
    list.camera.farClip = cam->farClipPlane;
    list.camera.background = ToGlm(cam->backgroundColor);
    if (!Finite(list.camera.position) || !Finite(list.camera.forward)) list.camera = CameraView::LookAt({0, 16, -14}, {0, 0, 2});
  }
  // Shadows cover the ground around where the camera looks.
  const CameraView& c = list.camera;
  glm::vec3 f = glm::length(c.forward) > 1e-6f ? glm::normalize(c.forward) : glm::vec3(0, 0, 1);
  float distance = f.y < -0.05f ? std::min(c.position.y / -f.y, 80.0f) : 15.0f;
  if (!std::isfinite(distance) || distance < 0.0f) distance = 15.0f;
  list.light.shadowCenter = c.position + f * distance;
  list.light.shadowCenter.y = 0.0f;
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
      Animator* animator = o->GetComponentInParent<Animator>();
      bool animating = animator && animator->IsActiveAndEnabled();
      if (r->mesh == "character") {
        CharacterPose pose = animating ? CharacterFigure::PoseFor(animator->CurrentStateName(), animator->StateTime(),
                                                                  animator->GetFloat("Speed"))
                                       : CharacterFigure::Idle(now);
        list.AddFigure(model, pose, color, dim);
        continue;
      }
      if (animating) {
        const std::string& state = animator->CurrentStateName();
        if (state == "Rise" || state == "Show") {
          const glm::mat4& pivot = WorldMatrix(animator->transform);
          glm::vec3 origin(pivot[3]);
          model = glm::translate(glm::mat4(1.0f), origin) * ShowMotion(state, animator->StateTime()) *
                  glm::translate(glm::mat4(1.0f), -origin) * model;
        }
      }
      MeshKind kind = MeshKind::Cube;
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
    if (!o || o->IsDestroyed()) continue;
    for (TrailRenderer* t : o->GetComponents<TrailRenderer>()) {
      bool live = t->IsActiveAndEnabled();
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
      if (t->points.empty() || Vector3::Distance(t->points.back().position, p) >= spacing) {
        t->points.push_back({p, now});
        if (t->points.size() > 256) t->points.pop_front();
      }
      if (t->points.size() < 2) continue;
      TrailDraw& d = list.AddTrail(ToGlm(t->startColor), t->width);
      for (const TrailRenderer::Point& pt : t->points) {
        d.points.push_back(ToGlm(pt.position));
        d.fade.push_back(static_cast<float>(std::clamp((now - pt.born) / life, 0.0, 1.0)));
      }
      d.points.push_back(head);
      d.fade.push_back(0.0f);
    }
  }
}

void SceneRenderer::AddBursts(Engine& engine) {
  newBursts.clear();
  for (auto it = seenBursts.begin(); it != seenBursts.end();) {
    Component* c = it->second.Get();
    // Forget bursts whose object went away or was hidden, so they fire again when shown again.
    if (!c || !c->IsActiveAndEnabled()) it = seenBursts.erase(it);
    else ++it;
  }
  for (GameObject* o : engine.Objects()) {
    if (!o || o->IsDestroyed() || !o->ActiveInHierarchy()) continue;
    for (const auto& c : o->Components()) {
      if (std::string_view(c->TypeName()) != "ParticleBurst" || !c->IsEnabled()) continue;
      auto found = seenBursts.find(c.get());
      if (found != seenBursts.end() && found->second.Get() == c.get()) continue;
      seenBursts[c.get()] = Ref<Component>(c.get());
      Json f = FieldsAsJson(*c);
      auto number = [&f](const char* key, double fallback) {
        return f.contains(key) && f[key].is_number() ? f[key].get<double>() : fallback;
      };
      std::string kind = f.contains("kind") && f["kind"].is_string() ? f["kind"].get<std::string>() : "sparks";
      int count = static_cast<int>(std::clamp(number("count", 24.0), 0.0, 1000.0));
      glm::vec4 color(1.0f);
      if (f.contains("color") && f["color"].is_array() && f["color"].size() == 4) {
        for (int i = 0; i < 4; ++i) {
          const Json& v = f["color"][static_cast<size_t>(i)];
          color[i] = v.is_number() ? v.get<float>() : 1.0f;
        }
      }
      float lifetime = static_cast<float>(number("lifetime", 0.0));
      glm::vec3 at(WorldMatrix(o->transform)[3]);
      particles.Burst(BurstKindOf(kind), at, color, count, lifetime);
      newBursts.push_back(kind);
    }
  }
}

void SceneRenderer::AddUi(Engine& engine, DrawList& list) {
  std::vector<Canvas*> canvases = engine.FindObjectsOfType<Canvas>();
  std::stable_sort(canvases.begin(), canvases.end(), [](Canvas* a, Canvas* b) { return a->sortOrder < b->sortOrder; });
  const glm::vec2 reference(UiCanvas::kReferenceWidth, UiCanvas::kReferenceHeight);
  for (Canvas* canvas : canvases) {
    if (!canvas->IsActiveAndEnabled()) continue;
    glm::vec2 own = ToGlm(canvas->referenceResolution);
    float k = own.x > 0 && own.y > 0 ? std::min(reference.x / own.x, reference.y / own.y) : 1.0f;
    canvas->transform->Walk([&](Transform& t) {
      GameObject* o = t.gameObject;
      if (!o->ActiveInHierarchy()) return;
      RectTransform* rt = o->GetComponent<RectTransform>();
      Image* image = o->GetComponent<Image>();
      Text* text = o->GetComponent<Text>();
      Button* button = o->GetComponent<Button>();
      if (!rt || (!image && !text)) return;
      float x, y, w, h;
      rt->WorldRect(x, y, w, h);
      glm::vec2 anchor = glm::clamp(ToGlm(rt->anchor), glm::vec2(0.0f), glm::vec2(1.0f));
      glm::vec2 size = glm::vec2(w, h) * k;
      glm::vec2 topLeft = layout.ToCanvas(glm::vec2(x, y + h) * k, anchor);
      if (!std::isfinite(topLeft.x) || !std::isfinite(topLeft.y) || !std::isfinite(size.x) || !std::isfinite(size.y)) return;
      float scaleY = std::fabs(t.GetLossyScale().y) * k;
      if (image && image->IsEnabled()) {
        glm::vec4 c = ToGlm(image->color);
        const std::string& sprite = image->sprite;
        UiDraw& d = list.AddImage(topLeft, size, sprite, c);
        d.cornerRadius = image->cornerRadius * scaleY;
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
        UiAlign align = text->alignment == "left" ? UiAlign::Left : text->alignment == "right" ? UiAlign::Right : UiAlign::Center;
        UiDraw& d = list.AddText(text->text, topLeft, size, static_cast<float>(text->fontSize) * scaleY,
                                 ToGlm(text->color), align);
        d.outlineWidth = text->outline * scaleY;
        d.outlineColor = ToGlm(text->outlineColor);
        if (text->outline > 0.0f) {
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
  glm::vec2 base = layout.ToCanvas(ToGlm(s.Base()), {0.5f, 0.5f});
  glm::vec2 knob = layout.ToCanvas(ToGlm(s.Knob()), {0.5f, 0.5f});
  float r = std::clamp(s.radius, 10.0f, 1000.0f);
  UiDraw& ring = list.AddImage(base - glm::vec2(r * 1.25f), glm::vec2(r * 2.5f), "circle", {0.1f, 0.16f, 0.32f, 0.22f});
  ring.borderWidth = 10.0f;
  ring.borderColor = {1, 1, 1, 0.85f};
  float kr = r * 0.55f;
  UiDraw& k = list.AddImage(knob - glm::vec2(kr), glm::vec2(kr * 2.0f), "circle", {1, 1, 1, 0.95f});
  k.shadowOffset = {0, 8};
  k.shadowColor = {0.1f, 0.15f, 0.3f, 0.3f};
}

void SceneRenderer::AddAds(Engine& engine, DrawList& list) {
  AdMediation* ads = engine.GetSystem<AdMediation>();
  if (!ads) return;
  const glm::vec2 cs = layout.canvas.size;
  AdBanner banner = ads->Banner();
  if (banner.created && banner.visible && banner.loaded) {
    glm::vec2 size(std::min(cs.x, 1080.0f), 150.0f);
    glm::vec2 at((cs.x - size.x) * 0.5f, cs.y - size.y);
    list.AddPanel(at, size, {0.98f, 0.98f, 1.0f, 1.0f}, 0.0f);
    list.AddPanel(at, {size.x, 4}, {0.85f, 0.87f, 0.93f, 1.0f}, 0.0f);
    UiDraw& tag = list.AddPanel(at + glm::vec2(24, 45), {84, 60}, {1.0f, 0.75f, 0.1f, 1.0f}, 14.0f);
    (void)tag;
    list.AddText("AD", at + glm::vec2(24, 45), {84, 60}, 34.0f, {1, 1, 1, 1});
    list.AddText("Brick Builder Deluxe - tap to play!", at + glm::vec2(130, 0), {size.x - 160, size.y}, 40.0f,
                 {0.25f, 0.3f, 0.45f, 1.0f}, UiAlign::Left);
    layout.bannerShowing = true;
    layout.bannerTopLeft = at;
    layout.bannerSize = size;
  }
  AdOverlay ad = ads->Overlay();
  if (!ad.showing) return;
  layout.adShowing = true;
  list.AddPanel({0, 0}, cs, {0.06f, 0.08f, 0.15f, 0.92f}, 0.0f);
  glm::vec2 card(900, 1300);
  glm::vec2 at = (cs - card) * 0.5f;
  UiDraw& panel = list.AddPanel(at, card, {0.3f, 0.55f, 1.0f, 1.0f}, 60.0f);
  panel.shadowOffset = {0, 20};
  list.AddImage(at + glm::vec2(250, 260), {400, 400}, "star", {1.0f, 0.85f, 0.2f, 1.0f});
  UiDraw& title = list.AddText(ad.format == AdFormat::Rewarded ? "WATCH & WIN" : "BRICK BUILDER\nDELUXE",
                               at + glm::vec2(40, 720), {card.x - 80, 260}, 96.0f, {1, 1, 1, 1});
  title.outlineWidth = 6.0f;
  title.outlineColor = {0.1f, 0.25f, 0.6f, 1};
  UiDraw& play = list.AddPanel(at + glm::vec2(200, 1060), {500, 130}, {0.3f, 0.85f, 0.4f, 1.0f}, 65.0f);
  play.shadowOffset = {0, 12};
  play.shadowColor = {0.15f, 0.5f, 0.2f, 1.0f};
  list.AddText("PLAY NOW", at + glm::vec2(200, 1060), {500, 130}, 60.0f, {1, 1, 1, 1});
  list.AddText("Advertisement", at + glm::vec2(0, 40), {card.x, 70}, 38.0f, {1, 1, 1, 0.8f});
  glm::vec2 close(at.x + card.x - 130, at.y + 30);
  glm::vec2 closeSize(100, 100);
  if (ad.CanClose()) {
    list.AddImage(close, closeSize, "circle", {0, 0, 0, 0.45f});
    list.AddImage(close + glm::vec2(22), closeSize - glm::vec2(44), "cross", {1, 1, 1, 1});
    layout.adCanClose = true;
    layout.adCloseTopLeft = close - glm::vec2(20);  // a little larger than drawn, easy to hit
    layout.adCloseSize = closeSize + glm::vec2(40);
  } else {
    char seconds[16];
    std::snprintf(seconds, sizeof seconds, "%d", static_cast<int>(std::ceil(std::max(0.0f, ad.CloseCountdown()))));
    list.AddImage(close, closeSize, "circle", {0, 0, 0, 0.45f});
    list.AddText(seconds, close, closeSize, 52.0f, {1, 1, 1, 1});
  }
}

void SceneRenderer::Build(Engine& engine, DrawList& list, int pixelWidth, int pixelHeight) {
  list.Clear();
  worldCache.clear();
  layout = ScreenLayout{};
  layout.canvas = UiCanvas::For(pixelWidth, pixelHeight);

  double now = engine.time.time;
  float dt = lastTime < 0.0 ? 0.0f : static_cast<float>(std::clamp(now - lastTime, 0.0, 0.1));
  lastTime = now;

  SetCamera(engine, list);
  AddMeshes(engine, list);
  AddTrails(engine, list);
  AddBursts(engine);
  particles.Update(dt);
  particles.AppendTo(list);
  AddUi(engine, list);
  AddJoystick(engine, list);
  AddAds(engine, list);
}
