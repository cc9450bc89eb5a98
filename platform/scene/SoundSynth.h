#pragma once
#include <vector>

/// The game's short sound effects.
enum class SoundEffect { PickUp, Delivery, Bump, Explosion, RoundBanner, Win, Lose, Count };

/// Makes every sound effect in code: mono samples in [-1, 1], the same on every run.
class SoundSynth {
 public:
  static constexpr int kSampleRate = 44100;  ///< [Hz]
  static std::vector<float> Make(SoundEffect effect, int sampleRate = kSampleRate);
  static const char* Name(SoundEffect effect);
};
