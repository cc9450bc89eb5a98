#include <gtest/gtest.h>

#include "platform/core/Color.h"
#include "platform/core/EventSlot.h"
#include "platform/core/Quaternion.h"

TEST(Euler, ZThenXThenYConvention) {
  struct Case {
    Vector3 euler;
    Vector3 up;
  } cases[] = {
      {{90, -90, 0}, {-1, 0, 0}},
      {{90, 0, 0}, {0, 0, 1}},
      {{0, 0, 0}, {0, 1, 0}},
      {{0, 0, 90}, {-1, 0, 0}},
  };
  for (const auto& c : cases) {
    Vector3 up = Quaternion::Euler(c.euler) * Vector3::Up();
    EXPECT_TRUE(Vector3::ApproxEqual(up, c.up)) << c.euler.x << "," << c.euler.y << "," << c.euler.z;
  }
  // z applied first: a rotation about z then x differs from x then z.
  Quaternion q = Quaternion::Euler(30, 0, 40);
  Quaternion zx = Quaternion::AngleAxis(30, Vector3::Right()) * Quaternion::AngleAxis(40, Vector3::Forward());
  EXPECT_LT(Quaternion::Angle(q, zx), 1e-3f);
}

TEST(Euler, RoundTripThroughQuaternion) {
  const Vector3 samples[] = {{10, 20, 30}, {80, 200, 5}, {0, 270, 0}, {350, 45, 300}, {45, 0, 180}};
  for (Vector3 e : samples) {
    Quaternion q = Quaternion::Euler(e);
    Quaternion back = Quaternion::Euler(q.EulerAngles());
    EXPECT_LT(Quaternion::Angle(q, back), 1e-2f) << e.x << "," << e.y << "," << e.z;
  }
  Vector3 e = Quaternion::Euler(10, 20, 30).EulerAngles();
  EXPECT_NEAR(e.x, 10, 1e-3);
  EXPECT_NEAR(e.y, 20, 1e-3);
  EXPECT_NEAR(e.z, 30, 1e-3);
}

TEST(ColorEquality, ThresholdOnSumOfSquaredDifferences) {
  Color a{0.5f, 0.5f, 0.5f, 1.0f};
  // 1e-5 on one component gives 1e-10 squared: not below the threshold, so not equal.
  EXPECT_FALSE(a == Color(0.5f + 1.2e-5f, 0.5f, 0.5f, 1.0f));
  EXPECT_TRUE(a == Color(0.5f + 5e-6f, 0.5f, 0.5f, 1.0f));
  EXPECT_TRUE(a == a);
  EXPECT_FALSE(a == Color(0.5f, 0.5f, 0.5f, 0.0f)) << "alpha takes part";
}

TEST(Hsv, StandardConversionAndNegativeValue) {
  float h, s, v;
  Color::RGBToHSV({1, 0, 0, 1}, h, s, v);
  EXPECT_FLOAT_EQ(h, 0);
  EXPECT_FLOAT_EQ(s, 1);
  EXPECT_FLOAT_EQ(v, 1);
  Color::RGBToHSV({0.2f, 0.4f, 0.8f, 1}, h, s, v);
  Color back = Color::HSVToRGB(h, s, v);
  EXPECT_NEAR(back.r, 0.2f, 1e-5);
  EXPECT_NEAR(back.g, 0.4f, 1e-5);
  EXPECT_NEAR(back.b, 0.8f, 1e-5);
  // A dark red dimmed by 0.2 in value: the value goes negative and is not clamped.
  Color::RGBToHSV({0.1f, 0.05f, 0.05f, 1}, h, s, v);
  Color dim = Color::HSVToRGB(h, s, v - 0.2f);
  EXPECT_NEAR(dim.r, -0.1f, 1e-5);
  EXPECT_NEAR(dim.g, -0.05f, 1e-5) << "v * (1 - s) with v = -0.1, s = 0.5";
  EXPECT_FLOAT_EQ(dim.a, 1.0f);
}

namespace {
struct Listener {
  int calls = 0;
  void On(int) { ++calls; }
};
}  // namespace

TEST(EventSlots, AddAndRemoveWhileRaising) {
  EventSlot<int> slot;
  slot.Raise(1);  // no listener: nothing happens
  Listener a, b;
  int lateCalls = 0;
  slot.Add(&a, &Listener::On);
  slot.Add([&](int) {
    slot.Remove(&b, &Listener::On);       // removed later in the same raise: not called
    slot.Add([&](int) { ++lateCalls; });  // added during the raise: called from the next one
  });
  slot.Add(&b, &Listener::On);
  slot.Raise(1);
  EXPECT_EQ(a.calls, 1);
  EXPECT_EQ(b.calls, 0);
  EXPECT_EQ(lateCalls, 0);
  slot.Remove(&a, &Listener::On);
  slot.Raise(2);
  EXPECT_EQ(a.calls, 1);
  EXPECT_EQ(lateCalls, 1);
}
