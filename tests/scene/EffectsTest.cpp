/*
 * Checks particles, dimmed colours, canvas scaling and synthesised sounds as plain data, with no
 * window or audio device opened. Particles are judged by Count or by the mesh draws that AppendTo
 * adds to a DrawList. Time moves only through Update, so the tests step it by hand at 60 steps a
 * second.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/scene/DrawList.h"
#include "platform/scene/ParticleSystem.h"
#include "platform/scene/SoundSynth.h"
#include "platform/scene/UiCanvas.h"

TEST(ParticleSystem, BurstsAreDeterministicStayAboveGroundAndExpire) {
  // Both systems get the same seed and the same calls, so their model matrices must be exactly
  // equal and not just close.
  auto run = [](ParticleSystem& p) {
    for (BurstKind k : {BurstKind::Sparks, BurstKind::Debris, BurstKind::Confetti, BurstKind::Puff}) {
      p.Burst(k, {0, 1, 0}, {1, 0, 0, 1}, 20);
    }
    for (int i = 0; i < 30; ++i) p.Update(1.0f / 60.0f);
  };
  ParticleSystem a(7), b(7);
  run(a);
  run(b);
  DrawList la, lb;
  a.AppendTo(la);
  b.AppendTo(lb);
  ASSERT_EQ(la.meshes.size(), lb.meshes.size());
  // Four bursts of 20 make 80 particles, and more than half must still be alive after half a
  // second.
  ASSERT_GT(la.meshes.size(), 40u);
  for (size_t i = 0; i < la.meshes.size(); ++i) {
    EXPECT_EQ(la.meshes[i].model, lb.meshes[i].model);
  }
  for (int i = 0; i < 600; ++i) a.Update(1.0f / 60.0f);
  EXPECT_EQ(a.Count(), 0u) << "every burst is gone within 10 s";

  ParticleSystem c;
  c.Burst(BurstKind::Debris, {0, 0.5f, 0}, {1, 1, 1, 1}, 50);
  // Covers 1.5 s of falling from a height of 0.5. The list is new in each step because AppendTo
  // adds to what is there; model[3][1] is the y of the translation column.
  for (int i = 0; i < 90; ++i) {
    c.Update(1.0f / 60.0f);
    DrawList l;
    c.AppendTo(l);
    for (const MeshDraw& d : l.meshes) EXPECT_GE(d.model[3][1], c.groundHeight);
  }
}

TEST(ParticleSystem, RejectsBadInputAndCapsItsSize) {
  ParticleSystem p;
  p.Burst(BurstKind::Sparks, {NAN, 0, 0}, {1, 1, 1, 1}, 10);
  p.Burst(BurstKind::Sparks, {0, 0, 0}, {1, 1, 1, 1}, -5);
  EXPECT_EQ(p.Count(), 0u);
  // Asks for 10000 particles in total; the count has to stop exactly at the cap.
  for (int i = 0; i < 10; ++i) p.Burst(BurstKind::Confetti, {0, 0, 0}, {1, 1, 1, 1}, 1000);
  EXPECT_EQ(p.Count(), ParticleSystem::kMaxParticles);
  p.Update(NAN);
  p.Update(-1.0f);
  EXPECT_EQ(p.Count(), ParticleSystem::kMaxParticles);
}

TEST(ParticleSystem, DebrisShareThinsOnlyDebrisBursts) {
  const struct {
    float share;
    // The share of 40 is rounded up: 0.26 gives 10.4 and so 11 pieces. Shares outside 0 to 1 are
    // clamped, and NaN counts as a full share.
    size_t debris;
  } cases[] = {{1.0f, 40}, {0.5f, 20}, {0.26f, 11}, {0.0f, 0}, {-1.0f, 0}, {2.0f, 40}, {NAN, 40}};
  for (const auto& c : cases) {
    ParticleSystem p;
    p.debrisShare = c.share;
    p.Burst(BurstKind::Debris, {0, 1, 0}, {1, 0, 0, 1}, 40);
    EXPECT_EQ(p.Count(), c.debris) << c.share;
    p.Burst(BurstKind::Sparks, {0, 1, 0}, {1, 0, 0, 1}, 40);
    EXPECT_EQ(p.Count(), c.debris + 40) << "sparks stay whole at " << c.share;
  }
}

TEST(DrawList, DimColourLowersValueByTwoTenthsKeepingHue) {
  struct Case {
    glm::vec4 in, out;
  };
  const Case cases[] = {
      {{1.0f, 0.0f, 0.0f, 1}, {0.8f, 0.0f, 0.0f, 1}},
      {{0.5f, 0.5f, 0.5f, 1}, {0.3f, 0.3f, 0.3f, 1}},
      {{1.0f, 0.5f, 0.0f, 1}, {0.8f, 0.4f, 0.0f, 1}},
      {{0.1f, 0.1f, 0.1f, 1}, {-0.1f, -0.1f, -0.1f, 1}},  // not clamped
      {{0.0f, 0.0f, 1.0f, 0.5f}, {0.0f, 0.0f, 0.8f, 0.5f}},
  };
  // The colour is scaled as a whole so that its largest channel drops by 0.2. Orange goes from 1.0
  // to 0.8, so its green of 0.5 becomes 0.4, not 0.3. Alpha stays as it was.
  for (const Case& c : cases) {
    glm::vec4 d = DrawList::DimOf(c.in);
    EXPECT_LT(glm::length(d - c.out), 1e-5f) << c.in.r << "," << c.in.g << "," << c.in.b;
  }
  glm::vec4 bad = DrawList::DimOf({NAN, 0, 0, 1});
  EXPECT_TRUE(std::isnan(bad.r));
}

TEST(UiCanvas, ReferenceAreaAlwaysFitsAndTheCanvasGrowsOnTheLongSide) {
  struct Case {
    int w, h;
    float scale;
    glm::vec2 size;
  };
  const Case cases[] = {
      {1080, 1920, 1.0f, {1080, 1920}},        {540, 960, 0.5f, {1080, 1920}},
      {1920, 1080, 0.5625f, {3413.33f, 1920}}, {1080, 2400, 1.0f, {1080, 2400}},
      {0, 0, 1.0f / 1920.0f, {1080, 1920}},  // degenerate sizes count as one pixel
  };
  // The scale is the smaller of width / 1080 and height / 1920. For 1920x1080 that is 0.5625, and
  // 1920 / 0.5625 gives the width of 3413.33 units.
  for (const Case& c : cases) {
    UiCanvas canvas = UiCanvas::For(c.w, c.h);
    EXPECT_NEAR(canvas.scale, c.scale, 1e-4f) << c.w << "x" << c.h;
    // For the 0x0 case only the scale is compared.
    if (c.w > 0) {
      EXPECT_NEAR(canvas.size.x, c.size.x, 0.5f);
      EXPECT_NEAR(canvas.size.y, c.size.y, 0.5f);
    }
  }
}

TEST(SoundSynth, EveryEffectIsShortBoundedAndTheSameEachTime) {
  for (int i = 0; i < static_cast<int>(SoundEffect::Count); ++i) {
    SoundEffect e = static_cast<SoundEffect>(i);
    SCOPED_TRACE(SoundSynth::Name(e));
    std::vector<float> a = SoundSynth::Make(e), b = SoundSynth::Make(e);
    ASSERT_FALSE(a.empty());
    EXPECT_EQ(a, b);
    float seconds = static_cast<float>(a.size()) / SoundSynth::kSampleRate;
    EXPECT_GT(seconds, 0.05f);
    EXPECT_LT(seconds, 2.5f);
    float peak = 0.0f;
    for (float s : a) {
      ASSERT_TRUE(std::isfinite(s));
      peak = std::max(peak, std::fabs(s));
    }
    // The lower limit catches an effect that is nearly silent, the upper one keeps samples clear
    // of full scale at 1.0.
    EXPECT_GT(peak, 0.2f);
    EXPECT_LE(peak, 0.9f);
    // Ends quietly: no click at the cut.
    EXPECT_LT(std::fabs(a.back()), 0.05f);
  }
}
