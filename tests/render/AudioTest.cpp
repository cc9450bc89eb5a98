/*
 * Runs one opened player and one never opened through plays, overload and muting, judging each by
 * its count of active voices. Muting drops the running voices, so the last play must be the only
 * one counted.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/render/AudioPlayer.h"

TEST(AudioPlayer, PlaysWithoutBlockingAndMuteSilencesEverything) {
  // Must come before Open. The final 0 keeps a driver already chosen in the environment.
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  AudioPlayer audio;
  AudioPlayer closed;
  closed.Play(SoundEffect::Win);  // no device: nothing happens
  EXPECT_EQ(closed.ActiveVoices(), 0);
  if (!audio.Open()) GTEST_SKIP() << "no audio driver";
  for (int i = 0; i < static_cast<int>(SoundEffect::Count); ++i)
    audio.Play(static_cast<SoundEffect>(i), 0.5f);
  EXPECT_GE(audio.ActiveVoices(), 1);
  for (int i = 0; i < 40; ++i) audio.Play(SoundEffect::PickUp);
  EXPECT_LE(audio.ActiveVoices(), AudioPlayer::kMaxVoices);
  audio.SetMuted(true);
  EXPECT_EQ(audio.ActiveVoices(), 0);
  audio.Play(SoundEffect::Explosion);
  EXPECT_EQ(audio.ActiveVoices(), 0);
  audio.SetMuted(false);
  audio.Play(SoundEffect::Explosion, 2.0f);  // volume is clamped, still plays
  EXPECT_EQ(audio.ActiveVoices(), 1);
}
