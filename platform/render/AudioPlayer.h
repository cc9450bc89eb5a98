#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/scene/SoundSynth.h"

/// Plays the synthesised effects through an SDL audio device, mixed on SDL's audio thread;
/// Play never blocks. Without an open device (tests, no sound hardware) Play does nothing.
class AudioPlayer {
 public:
  AudioPlayer();
  ~AudioPlayer();
  AudioPlayer(const AudioPlayer&) = delete;
  AudioPlayer& operator=(const AudioPlayer&) = delete;

  /// Opens the default output device (initialising SDL audio when needed); false without one.
  bool Open();
  void Close();

  /// Starts `effect` at `volume` (0..1); ignored while muted. The oldest voice gives way past kMaxVoices.
  void Play(SoundEffect effect, float volume = 1.0f);
  void SetMuted(bool muted);
  bool Muted() const { return muted; }
  int ActiveVoices() const;

  static constexpr int kMaxVoices = 16;

 private:
  struct Voice {
    const std::vector<float>* samples;
    size_t position;
    float volume;
  };
  static void Callback(void* user, uint8_t* stream, int length);
  void Mix(float* out, int frames, int channels);

  uint32_t device = 0;
  int channels = 2;
  bool muted = false;
  bool ownsSubsystem = false;
  std::array<std::vector<float>, static_cast<size_t>(SoundEffect::Count)> sounds;
  std::vector<Voice> voices;  ///< guarded by the device lock
};
