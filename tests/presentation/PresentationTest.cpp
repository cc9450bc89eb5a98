/*
 * Follows match events from where they are raised to what the player hears, feels and sees.
 * Gameplay code raises events into a buffer kept by the engine, SoundCues turns a batch of them
 * into sounds, and GamePresenter drains the buffer for sounds and vibration. The remaining tests
 * cover particle bursts, which the presenter starts while the scene is built, and the choice of
 * house advertisement by level.
 */
#include <gtest/gtest.h>

#include <set>

#include "game/bricks/Brick.h"
#include "game/bricks/PlayerInventory.h"
#include "game/building/ParticleBurst.h"
#include "game/characters/PlayerController.h"
#include "game/match/MatchEvents.h"
#include "game/presentation/GamePresenter.h"
#include "game/presentation/HouseAdArt.h"
#include "game/presentation/SoundCues.h"
#include "platform/core/Engine.h"
#include "platform/core/Reflection.h"
#include "platform/scene/SceneRenderer.h"

using Kind = MatchEvent::Kind;

TEST(MatchEvents, BufferedInOrderOnlyOnceSomebodyListens) {
  Engine engine;
  GameObject* who = engine.CreateObject("who");
  // Raising must not create the buffer itself. Otherwise an engine whose events nobody takes would
  // go on collecting them.
  MatchEvents::Raise(engine, Kind::Bump, who);
  EXPECT_EQ(engine.GetSystem<MatchEvents>(), nullptr) << "nobody listens: nothing is kept";

  MatchEvents& events = MatchEvents::Of(engine);
  // The first call to Of creates the buffer and later calls return the same one, so events raised
  // from here on are kept.
  EXPECT_EQ(&MatchEvents::Of(engine), &events);
  MatchEvents::Raise(engine, Kind::PickUp, who);
  MatchEvents::Raise(engine, Kind::RoundBanner);
  // Take hands over the batch in the order raised and leaves the buffer empty, so no event is
  // handled twice.
  std::vector<MatchEvent> taken = events.Take();
  ASSERT_EQ(taken.size(), 2u);
  EXPECT_EQ(taken[0].kind, Kind::PickUp);
  EXPECT_EQ(taken[0].character.Get(), who);
  EXPECT_EQ(taken[1].kind, Kind::RoundBanner);
  EXPECT_EQ(taken[1].character.Get(), nullptr);
  EXPECT_TRUE(events.Take().empty());
}

TEST(MatchEvents, TheStackRaisesPickUpsAndDrops) {
  Engine engine;
  // The buffer has to exist before the brick is added, or the pick-up would be dropped unseen.
  MatchEvents& events = MatchEvents::Of(engine);
  GameObject* character = engine.CreateObject("character");
  PlayerInventory* inventory = character->AddComponent<PlayerInventory>();
  Brick* brick = engine.CreateObject("brick")->AddComponent<Brick>();
  inventory->AddBrick(brick);
  inventory->Lose();
  inventory->Lose();  // nothing left to drop
  std::vector<MatchEvent> taken = events.Take();
  ASSERT_EQ(taken.size(), 2u);
  EXPECT_EQ(taken[0].kind, Kind::PickUp);
  EXPECT_EQ(taken[1].kind, Kind::Drop);
  EXPECT_EQ(taken[1].character.Get(), character);
}

TEST(SoundCues, EveryEventHasItsSound) {
  Engine engine;
  GameObject* player = engine.CreateObject("player");
  // This component is what tells the player from a rival; the rival below goes without it.
  player->AddComponent<PlayerController>();
  GameObject* rival = engine.CreateObject("rival");
  using S = SoundEffect;
  struct Case {
    const char* name;
    std::vector<MatchEvent> events;
    std::vector<SoundEffect> sounds;
  };
  const Ref<GameObject> p(player), r(rival), none;
  const Case cases[] = {
      {"the player's pick-up", {{Kind::PickUp, p}}, {S::PickUp}},
      {"a rival's pick-up", {{Kind::PickUp, r}}, {}},
      {"the player's delivery", {{Kind::Delivery, p}}, {S::Delivery}},
      {"a rival's delivery", {{Kind::Delivery, r}}, {}},
      {"any bump, once a frame", {{Kind::Bump, r}, {Kind::Bump, p}}, {S::Bump}},
      {"a drop sounds through its bump", {{Kind::Bump, p}, {Kind::Drop, p}}, {S::Bump}},
      {"a drop alone is silent", {{Kind::Drop, p}}, {}},
      {"a demolition blasts and bumps", {{Kind::Demolition, none}}, {S::Explosion, S::Bump}},
      {"the round banner", {{Kind::RoundBanner, none}}, {S::RoundBanner}},
      {"the player wins, with the win effect's bump", {{Kind::Win, p}}, {S::Bump, S::Win}},
      {"a rival wins: only the effect is heard", {{Kind::Win, r}}, {S::Bump}},
      {"the player loses", {{Kind::Lose, p}}, {S::Lose}},
      {"a rival loses", {{Kind::Lose, r}}, {}},
      {"a delivery under a blast", {{Kind::Demolition, none}, {Kind::Delivery, p}}, {S::Explosion, S::Bump}},
      {"a gone character", {{Kind::PickUp, none}}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new SoundCues for each case, because it remembers when sounds last played. With every case
    // at time 1.0, a shared one would silence repeats from earlier cases.
    SoundCues cues;
    // Vectors compare in order, so a case fixes the sequence of the sounds as well as which ones
    // play.
    EXPECT_EQ(cues.For(c.events, 1.0), c.sounds);
  }

  // Pick-ups closer than 0.05 s sound once; a delivery within 0.5 s of a bump stays quiet.
  SoundCues cues;
  // These calls share one SoundCues and must run in rising time. 1.03 is 0.03 s after the first
  // pick-up and stays silent, while 1.2 is well clear of it. After the bump at 2.0, the delivery
  // at 2.4 is only 0.4 s later and quiet; at 2.6 the gap is 0.6 s and it sounds.
  EXPECT_EQ(cues.For({{Kind::PickUp, p}}, 1.0), std::vector<SoundEffect>{S::PickUp});
  EXPECT_TRUE(cues.For({{Kind::PickUp, p}}, 1.03).empty());
  EXPECT_EQ(cues.For({{Kind::PickUp, p}}, 1.2), std::vector<SoundEffect>{S::PickUp});
  EXPECT_EQ(cues.For({{Kind::Bump, r}}, 2.0), std::vector<SoundEffect>{S::Bump});
  EXPECT_TRUE(cues.For({{Kind::Delivery, p}}, 2.4).empty());
  EXPECT_EQ(cues.For({{Kind::Delivery, p}}, 2.6), std::vector<SoundEffect>{S::Delivery});
}

TEST(GamePresenter, EffectObjectsBurstOnceEachTimeTheyAppear) {
  ComponentRegistry::Global().Register<ParticleBurst>();
  Engine engine;
  GameObject* fx = engine.CreateObject("fx");
  fx->transform->SetPosition({1, 2, 3});
  ParticleBurst* burst = fx->AddComponent<ParticleBurst>();
  burst->kind = "debris";
  burst->count = 12;
  SceneRenderer scene;
  GamePresenter presenter;
  scene.SetPresenter(&presenter);
  DrawList list;
  // Building the scene is what lets the presenter notice the effect object and start its burst of
  // at least 12 particles.
  scene.Build(engine, list, 100, 100);
  const size_t first = scene.Particles().Count();
  EXPECT_GE(first, 12u);
  engine.Step();
  scene.Build(engine, list, 100, 100);
  EXPECT_LE(scene.Particles().Count(), first) << "no second burst while it stays";
  fx->SetActive(false);
  // This build while the object is hidden is needed: it lets the presenter see the effect gone, so
  // that showing it again counts as a new appearance.
  scene.Build(engine, list, 100, 100);
  // Counted afresh, since particles of the first burst may still be alive; the second burst must
  // add its 12 on top of them.
  const size_t hidden = scene.Particles().Count();
  fx->SetActive(true);
  scene.Build(engine, list, 100, 100);
  EXPECT_GE(scene.Particles().Count(), hidden + 12u) << "shown again, bursts again";
}

TEST(HouseAdArt, EveryPieceComesRoundAndTheBannerShowsAnotherThanTheCard) {
  std::set<HouseAdArt::Piece> seen;
  // Starts below zero because the remainder of a negative number is negative or zero in C++, so a
  // plain level % kPieces would not give a valid piece for each level.
  for (int level = -3; level < 9; ++level) {
    seen.insert(HouseAdArt::PieceFor(level));
    EXPECT_NE(HouseAdArt::PieceFor(level), HouseAdArt::PieceFor(level + 1)) << level;
  }
  EXPECT_EQ(seen.size(), static_cast<size_t>(HouseAdArt::kPieces));
}

TEST(GamePresenter, SoundsOffStillPulsesAndVibrationOffStaysStill) {
  Engine engine;
  GameObject* player = engine.CreateObject("player");
  player->AddComponent<PlayerController>();
  GamePresenter presenter;
  std::vector<SoundEffect> sounds;
  presenter.TakeSounds(engine, sounds);  // from now on the engine keeps the match's events
  presenter.Panel().Settings().soundEffects = false;
  MatchEvents::Raise(engine, Kind::Bump, player);
  presenter.TakeSounds(engine, sounds);
  EXPECT_TRUE(sounds.empty());
  // The pulse comes from the event, not from a played sound, so turning sounds off must not stop
  // it.
  EXPECT_TRUE(presenter.TakeVibrationPulse());
  EXPECT_FALSE(presenter.TakeVibrationPulse()) << "one pulse per event";
  GameObject* rival = engine.CreateObject("rival");
  MatchEvents::Raise(engine, Kind::Bump, rival);
  MatchEvents::Raise(engine, Kind::Delivery, rival);
  presenter.TakeSounds(engine, sounds);
  EXPECT_FALSE(presenter.TakeVibrationPulse()) << "a rival's bump or delivery is not the player's";

  presenter.Panel().Settings().soundEffects = true;
  presenter.Panel().Settings().vibration = false;
  // Moves the clock past the 0.5 s in which a bump keeps a delivery quiet; without this the
  // delivery below could stay silent because of the bumps just raised.
  engine.time.unscaledTime += 1.0;
  MatchEvents::Raise(engine, Kind::Delivery, player);
  presenter.TakeSounds(engine, sounds);
  EXPECT_EQ(sounds, std::vector<SoundEffect>{SoundEffect::Delivery});
  EXPECT_FALSE(presenter.TakeVibrationPulse());
}
