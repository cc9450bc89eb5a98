/*
 * Checks what happens when code reaches for an object that is gone or was never there. An event
 * slot must skip listeners destroyed without unsubscribing, even in the middle of a raise, while
 * an empty InstanceSlot or Ref must end the process with a message naming the wanted type.
 */
#include <gtest/gtest.h>

#include "platform/core/Engine.h"
#include "platform/core/EventSlot.h"
#include "platform/core/InstanceSlot.h"
#include "platform/core/Reflection.h"

namespace {

/// Counts the raises it hears; never removes itself.
class Hearer : public Component {
  BY_COMPONENT("Hearer")

 public:
  void On(int) { ++calls; }
  static void Describe(TypeBuilder<Hearer>&) {}
  int calls = 0;
};

/// A manager that registers nowhere: its slot stays empty.
class MissingManager : public Component {
  BY_COMPONENT("MissingManager")

 public:
  static inline InstanceSlot<MissingManager> Instance;
  int value = 0;
  static void Describe(TypeBuilder<MissingManager>&) {}
};

}  // namespace

TEST(EventSlots, ADestroyedListenerIsNeverCalledEvenMidRaise) {
  Engine engine;
  Hearer* first = engine.CreateObject("first")->AddComponent<Hearer>();
  Hearer* second = engine.CreateObject("second")->AddComponent<Hearer>();
  // Taken while the object lives; after the destroy it reads as empty, which the plain pointer
  // cannot show.
  Ref<Hearer> secondRef(second);
  EventSlot<int> slot;
  slot.Add(first, &Hearer::On);
  // The first listener's raise destroys the second, which never unsubscribes.
  slot.Add([&](int) { engine.DestroyImmediate(second->gameObject); });
  slot.Add(second, &Hearer::On);
  slot.Raise(1);
  EXPECT_EQ(first->calls, 1);
  ASSERT_FALSE(secondRef);
  // Three listeners were added and one is destroyed, which leaves the first Hearer and the lambda.
  EXPECT_EQ(slot.ListenerCount(), 2) << "the destroyed listener no longer counts";

  engine.DestroyImmediate(first->gameObject);
  slot.Raise(2);  // the memory of both may still be there; neither is reached
  EXPECT_EQ(slot.ListenerCount(), 1);
}

TEST(SafetyChecks, NullDereferencesNameTheTypeTheyWanted) {
  // In this style each death test runs in a newly started process that repeats the test up to the
  // statement under check.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        int v = MissingManager::Instance->value;
        (void)v;
      },
      "MissingManager::Instance read while empty");
#ifdef NDEBUG
  // The InstanceSlot check above has already run by now, as it does not depend on the build type.
  GTEST_SKIP() << "references are checked in debug builds only";
#else
  EXPECT_DEATH(
      {
        Ref<Hearer> empty;
        empty->On(0);
      },
      "Ref<.*Hearer> dereferenced while empty");
  EXPECT_DEATH(
      {
        Engine engine;
        Ref<Hearer> gone(engine.CreateObject("gone")->AddComponent<Hearer>());
        engine.DestroyImmediate(gone.Get()->gameObject);
        gone->On(0);
      },
      "Ref<.*Hearer> dereferenced while its object is destroyed");
#endif
}
